// The hasher beside the stream: every file gets the digest of exactly its bytes, in the
// order the files ended, whichever worker hashed it, however its bytes were cut into
// pieces, and while the reader keeps writing into the room lent next to pieces still
// being hashed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "recorder/image/file_hasher.h"

namespace lodestack::image {
namespace {

std::string contentOf(std::size_t size, std::size_t seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(seed * 31 + i * 7 + i / 4096);
    }
    return bytes;
}

checksums::Sha256Digest oneShot(const std::string& bytes) {
    checksums::Sha256 hash;
    hash.update(std::as_bytes(std::span(bytes)));
    return hash.finish();
}

// Streams the files as an image does: each into the room lent, at most `largestPiece`
// bytes at a time, the last piece naming the file (or an empty piece after it).
void streamFiles(FileHasher& hasher, const std::vector<std::string>& files, std::size_t first,
                 std::size_t largestPiece, bool endWithEmptyPiece = false) {
    for (std::size_t i = first; i < files.size(); ++i) {
        const std::string name = "f" + std::to_string(i);
        std::string_view left = files[i];
        do {
            const std::span<std::byte> room = hasher.lend();
            const std::size_t n = std::min({room.size(), left.size(), largestPiece});
            std::memcpy(room.data(), left.data(), n);
            left.remove_prefix(n);
            hasher.hash(n, left.empty() && !endWithEmptyPiece ? name : std::string());
        } while (!left.empty());
        if (endWithEmptyPiece) {
            hasher.lend();
            hasher.hash(0, name);
        }
    }
}

void expectDigestsOf(const std::vector<std::string>& files,
                     const std::vector<FileDigest>& digests) {
    ASSERT_EQ(digests.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(digests[i].discPath, "f" + std::to_string(i));
        EXPECT_EQ(digests[i].sha256, oneShot(files[i])) << "file of " << files[i].size();
    }
}

struct Mix {
    const char* what;
    std::vector<std::size_t> sizes;
    std::size_t largestPiece;
    bool endWithEmptyPiece = false;
};

std::vector<std::size_t> manySmallAroundBigOnes() {
    std::vector<std::size_t> sizes;
    for (std::size_t i = 0; i < 3000; ++i) {
        sizes.push_back(i % 500 == 7 ? 3 * (std::size_t{1} << 20) + i : 1 + (i * 7919) % 9000);
    }
    return sizes;
}

TEST(FileHasher, EveryFileGetsTheDigestOfItsBytesInOrder) {
    const Mix mixes[] = {
        // Files of exactly one buffer, one just past several, one byte, one page.
        {"edges", {100, 3 * (1 << 20) + 5, 10, 70000, 1 << 20, 1, 65536, 4096, 5000}, 1 << 30},
        // Small files share buffers and spread over the workers while a file spanning
        // more than every buffer together is still being hashed.
        {"small around big", manySmallAroundBigOnes(), 1 << 30},
        // A reader that fills only part of the room: a file's pieces in several buffers.
        {"short reads", {200000, 3, 900000, 12345, 70000}, 10000},
        // Every file ended by an empty piece.
        {"empty last pieces", {4096, 300000, 1}, 1 << 30, true},
    };
    for (const std::size_t workers : {1, 2, 4}) {
        for (const auto& mix : mixes) {
            SCOPED_TRACE(std::string(mix.what) + ", workers " + std::to_string(workers));
            std::vector<std::string> files;
            for (std::size_t i = 0; i < mix.sizes.size(); ++i) {
                files.push_back(contentOf(mix.sizes[i], i));
            }
            std::vector<FileDigest> digests;
            FileHasher hasher(digests, workers);
            streamFiles(hasher, files, 0, mix.largestPiece, mix.endWithEmptyPiece);
            hasher.finishAll();
            expectDigestsOf(files, digests);
        }
    }
}

TEST(FileHasher, FinishingMidwayKeepsTheOrderOfLaterFiles) {
    // As a late checksum list does: every digest so far, then the rest of the image.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < 40; ++i) {
        files.push_back(contentOf(i % 3 == 0 ? 600000 : 3000 + i, i));
    }
    std::vector<FileDigest> digests;
    FileHasher hasher(digests, 3);
    std::vector<std::string> firstHalf(files.begin(), files.begin() + 20);
    streamFiles(hasher, firstHalf, 0, 1 << 30);
    hasher.finishAll();
    expectDigestsOf(firstHalf, digests);
    streamFiles(hasher, files, 20, 1 << 30);
    hasher.finishAll();
    expectDigestsOf(files, digests);
}

TEST(FileHasher, RoomIsLentAgainUntilUsedAndSmallPiecesShareABuffer) {
    std::vector<FileDigest> digests;
    FileHasher hasher(digests, 2);
    std::span<std::byte> previousRoom;
    std::size_t previousLength = 0;
    for (std::size_t piece = 0; piece < 300; ++piece) {
        const std::span<std::byte> room = hasher.lend();
        ASSERT_GE(room.size(), std::size_t{64} << 10);
        EXPECT_EQ(hasher.lend().data(), room.data());
        // After a small piece with plenty of room left, the rest of that room comes next:
        // never over the piece, which may still be being hashed.
        if (previousRoom.size() >= previousLength + (std::size_t{128} << 10)) {
            EXPECT_GE(room.data(), previousRoom.data() + previousLength) << "piece " << piece;
            EXPECT_LT(room.data(), previousRoom.data() + previousRoom.size()) << "piece " << piece;
        }
        const std::size_t n = piece % 7 == 0 ? room.size() : 100 + piece * 13;
        hasher.hash(n, piece % 3 == 0 ? "f" : "");
        previousRoom = room;
        previousLength = n;
    }
    hasher.finishAll();
}

TEST(FileHasher, ADroppedStreamEndsTheThreadsWithoutFinishingTheirFiles) {
    for (const std::size_t workers : {1, 4}) {
        std::vector<FileDigest> digests;
        {
            FileHasher hasher(digests, workers);
            // Ended small files queued on idle workers, then a big file that never ends
            // with every buffer in flight.
            for (int piece = 0; piece < 40; ++piece) {
                const std::span<std::byte> room = hasher.lend();
                std::fill(room.begin(), room.end(), std::byte{1});
                hasher.hash(piece < 20 ? 10 : room.size(), piece < 20 ? "small" : "");
            }
        }  // joins here
        EXPECT_TRUE(digests.empty());
    }
}

}  // namespace
}  // namespace lodestack::image
