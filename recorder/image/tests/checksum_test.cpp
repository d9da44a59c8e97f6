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

// Many ranges at a time (sixteen side by side where the processor allows) give each range's
// own XXH64, whatever the range length, the count and a short last range.
TEST(Xxh64, RangesHashedTogetherMatchOneAtATime) {
    struct Case {
        std::size_t rangeLength;
        std::size_t bytes;
    };
    const Case cases[] = {
        {65536, 16 * 65536},            // one read-back piece
        {65536, 33 * 65536 + 2048},     // two groups of sixteen, one range alone, a short last one
        {32, 16 * 32 + 31},             // ranges of one stripe; a last range without a whole one
        {2048 + 13, 17 * (2048 + 13)},  // bytes after the last whole stripe of every range
        {31, 40 * 31},                  // shorter than a stripe
    };
    for (const Case& c : cases) {
        std::vector<std::byte> bytes(c.bytes);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::byte>((i * 2654435761u) >> 13);
        }
        std::vector<std::uint64_t> digests((c.bytes + c.rangeLength - 1) / c.rangeLength);
        xxh64Ranges(bytes, c.rangeLength, digests);
        for (std::size_t i = 0; i < digests.size(); ++i) {
            const std::size_t at = i * c.rangeLength;
            ASSERT_EQ(digests[i],
                      xxh64(std::span(bytes).subspan(at, std::min(c.rangeLength, c.bytes - at))))
                << "range " << i << " of " << c.rangeLength << " bytes";
        }
    }
}

BlockChecksums checksumWhileStreaming(const std::vector<std::byte>& image, std::size_t readSize,
                                      std::uint64_t blocksPerRange = 4) {
    ChecksummedStream stream(
        std::make_unique<recorder::testing::MemoryStream>(image, SIZE_MAX, readSize),
        blocksPerRange);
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

// Reads of many whole ranges are hashed many ranges at a time, and give the same checksums.
TEST(ChecksummedStream, ReadsOfManyWholeRangesRecordEachRange) {
    const auto image = recorder::testing::MemoryStream::pattern(70);
    for (std::size_t readSize : {std::size_t{5000}, SIZE_MAX}) {
        SCOPED_TRACE(readSize);
        const BlockChecksums sums = checksumWhileStreaming(image, readSize, 1);
        ASSERT_EQ(sums.ranges.size(), 70u);
        for (std::size_t i = 0; i < 70; ++i) {
            EXPECT_EQ(sums.ranges[i], checksumRange({image.data() + i * kBlockSize, kBlockSize}));
        }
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

// Pieces checked out of order, as two read-back threads hand them in: each names its own
// failure, and one that ends inside a range counts as the disc ending there.
TEST(ChecksumVerifier, ChecksPiecesInAnyOrder) {
    const auto image = recorder::testing::MemoryStream::pattern(10);  // ranges 4 + 4 + 2 blocks
    const BlockChecksums sums = checksumWhileStreaming(image, 5000);
    const ChecksumVerifier verifier(sums);
    auto damaged = image;
    damaged[9 * kBlockSize + 1] ^= std::byte{1};  // in the short last range
    auto longer = image;
    longer.resize(12 * kBlockSize);
    struct Case {
        const char* name;
        const std::vector<std::byte>& disc;
        std::uint64_t startBlock;
        std::uint64_t blocks;
        const char* error;  // nullptr: the piece matches
    };
    const Case cases[] = {
        {"LastPieceFirst", image, 8, 2, nullptr},
        {"MiddlePiece", image, 4, 4, nullptr},
        {"FirstPieces", image, 0, 8, nullptr},
        {"DamagedLastRange", damaged, 4, 6, "blocks 8-9 differ from what was written"},
        {"EndsInsideARange", image, 4, 3, "read back 14336 of 20480 bytes"},
        {"PastTheImage", longer, 8, 4, "more bytes read back than the image holds"},
        {"OffARangeStart", image, 2, 2,
         "a read-back piece at byte 4096 does not start on a "
         "checksum range"},
    };
    for (const Case& c : cases) {
        const std::span<const std::byte> piece(c.disc.data() + c.startBlock * kBlockSize,
                                               c.blocks * kBlockSize);
        auto checked = verifier.checkPiece(c.startBlock * kBlockSize, piece);
        if (c.error == nullptr) {
            EXPECT_TRUE(checked.ok()) << c.name << ": " << checked.error().message;
        } else {
            ASSERT_FALSE(checked.ok()) << c.name;
            EXPECT_EQ(checked.error().message, c.error) << c.name;
        }
    }
}

}  // namespace
}  // namespace lodestack::image
