// The hasher beside the stream: every file gets the digest of exactly its bytes, in the
// order the files ended, whether its pieces were handed to the second thread or hashed
// in place while that thread was idle or still busy with an earlier file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "recorder/image/file_hasher.h"

namespace lodestack::image {
namespace {

std::string contentOf(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed + i * 7 + i / 4096);
    }
    return bytes;
}

checksums::Sha256Digest oneShot(const std::string& bytes) {
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(bytes)));
    return hash.finish();
}

TEST(FileHasher, EveryFileGetsTheDigestOfItsBytesInOrder) {
    // Small files after big ones arrive while the thread is still busy; a file of
    // exactly one buffer and one just past several.
    const std::size_t sizes[] = {100, 3 * (1 << 20) + 5, 10, 70000, 1 << 20, 1, 65536, 5000};
    std::vector<std::string> files;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        files.push_back(contentOf(sizes[i], static_cast<char>('a' + i)));
    }
    std::vector<FileDigest> digests;
    {
        FileHasher hasher(digests);
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string_view left = files[i];
            while (!left.empty()) {
                const std::span<std::byte> buffer = hasher.lend();
                const std::size_t n = std::min(buffer.size(), left.size());
                std::memcpy(buffer.data(), left.data(), n);
                left.remove_prefix(n);
                hasher.hash(n, left.empty() ? "f" + std::to_string(i) : std::string());
            }
        }
        hasher.finishAll();
        ASSERT_EQ(digests.size(), files.size());
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(digests[i].discPath, "f" + std::to_string(i));
        EXPECT_EQ(digests[i].sha256, oneShot(files[i])) << "file of " << sizes[i] << " bytes";
    }
}

TEST(FileHasher, ADroppedStreamEndsTheThreadWithoutFinishingItsFile) {
    std::vector<FileDigest> digests;
    {
        FileHasher hasher(digests);
        for (int piece = 0; piece < 6; ++piece) {
            const std::span<std::byte> buffer = hasher.lend();
            std::fill(buffer.begin(), buffer.end(), std::byte{1});
            hasher.hash(buffer.size());  // a big file that never ends
        }
    }  // joins here
    EXPECT_TRUE(digests.empty());
}

}  // namespace
}  // namespace lodestack::image
