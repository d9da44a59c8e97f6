// Block checksums taken while streaming, and the verification of read-back bytes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

#include "recorder/image/block_checksums.h"
#include "recorder/tests/support/memory_stream.h"

namespace lodestack::image {
namespace {

using ::testing::HasSubstr;

std::span<const std::byte> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

TEST(Xxh64, MatchesPublishedValues) {
    struct Case {
        std::string_view text;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xEF46DB3751D8E999ULL},
        {"abc", 0x44BC2CF5AD770999ULL},
        {"Hello, world!", 17691043854468224118ULL},
        {"Nobody inspects the spammish repetition",
         0xFBCEA83C8A378BF1ULL},  // more than one 32-byte stripe
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xxh64(bytesOf(c.text)), c.hash) << c.text;
        Xxh64 pieces;  // any split gives the same value
        for (char ch : c.text) {
            pieces.update(bytesOf(std::string_view(&ch, 1)));
        }
        EXPECT_EQ(pieces.digest(), c.hash) << c.text;
    }
}

BlockChecksums checksumWhileStreaming(const std::vector<std::byte>& image, std::size_t readSize) {
    ChecksummedStream stream(
        std::make_unique<recorder::testing::MemoryStream>(image, SIZE_MAX, readSize), 4);
    std::vector<std::byte> buffer(64 * 1024);
    std::vector<std::byte> passed;
    for (;;) {
        auto got = stream.read(buffer);
        EXPECT_TRUE(got.ok());
        if (!got.ok() || *got == 0) {
            break;
        }
        passed.insert(passed.end(), buffer.begin(),
                      buffer.begin() + static_cast<std::ptrdiff_t>(*got));
    }
    EXPECT_EQ(passed, image);  // the stream passes bytes through unchanged
    return stream.checksums();
}

TEST(ChecksummedStream, RecordsOneChecksumPerRangeWhateverTheReadSize) {
    const auto image = recorder::testing::MemoryStream::pattern(
        10);  // two ranges of 4 blocks and a short one of 2
    for (std::size_t readSize : {std::size_t{1000}, std::size_t{2048}, std::size_t{3 * 4096 + 5}}) {
        SCOPED_TRACE(readSize);
        const BlockChecksums sums = checksumWhileStreaming(image, readSize);
        ASSERT_EQ(sums.ranges.size(), 3u);
        EXPECT_EQ(sums.totalBytes, image.size());
        for (std::size_t i = 0; i < 3; ++i) {
            const std::span<const std::byte> range(image.data() + i * 4 * kBlockSize,
                                                   rangeLength(sums, i));
            EXPECT_EQ(sums.ranges[i], checksumRange(range));
        }
        EXPECT_EQ(rangeLength(sums, 2), 2 * kBlockSize);
    }
}

TEST(ChecksumVerifier, AcceptsTheSameBytesAndNamesTheRangeThatDiffers) {
    const auto image = recorder::testing::MemoryStream::pattern(10);
    const BlockChecksums sums = checksumWhileStreaming(image, 5000);
    {
        ChecksumVerifier verifier(sums);
        for (std::size_t at = 0; at < image.size(); at += 3000) {
            ASSERT_TRUE(
                verifier.feed({image.data() + at, std::min<std::size_t>(3000, image.size() - at)})
                    .ok());
        }
        EXPECT_TRUE(verifier.finish().ok());
    }
    {
        auto damaged = image;
        damaged[5 * kBlockSize + 17] ^= std::byte{1};  // inside blocks 4-7
        ChecksumVerifier verifier(sums);
        auto fed = verifier.feed(damaged);
        ASSERT_FALSE(fed.ok());
        EXPECT_THAT(fed.error().message, HasSubstr("blocks 4-7"));
    }
    {
        ChecksumVerifier verifier(sums);
        ASSERT_TRUE(verifier.feed({image.data(), 9 * kBlockSize}).ok());
        EXPECT_FALSE(verifier.finish().ok());  // the disc ended early
    }
}

}  // namespace
}  // namespace lodestack::image
