/*
 * Tests reading ISO 9660 images made by xorriso from trees written to disk. writeTree writes the
 * files and returns the map a snapshot should equal. makeIso and openImage turn that tree into an
 * opened file system, and each test compares the snapshot, label, kind and times. The last test
 * edits a small image by hand, splitting one file's directory record into two extents with the
 * second placed far past 4 GiB. It then checks that reads join them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "discfs/disc_file_system.h"
#include "discfs/tests/support/sparse_image.h"
#include "discfs/tests/support/tree_snapshot.h"

namespace lodestack::discfs {
namespace {

namespace stdfs = std::filesystem;
using testing::kFolderMark;

struct SourceEntry {
    std::string path;
    bool folder = false;
    std::string content;
};

// The scratch folder named by LODESTACK_HOME.
stdfs::path scratch() {
    return stdfs::path(std::getenv("LODESTACK_HOME"));
}

// Writes each entry under root and returns what a snapshot should show: folders, including implied
// parents, map to kFolderMark, and files map to their content.
std::map<std::string, std::string> writeTree(const stdfs::path& root,
                                             const std::vector<SourceEntry>& entries) {
    std::map<std::string, std::string> expected;
    for (const auto& entry : entries) {
        const stdfs::path target = root / entry.path;
        for (auto parent = stdfs::path(entry.path).parent_path(); !parent.empty();
             parent = parent.parent_path()) {
            expected[parent.string()] = kFolderMark;
        }
        if (entry.folder) {
            stdfs::create_directories(target);
            expected[entry.path] = kFolderMark;
            continue;
        }
        stdfs::create_directories(target.parent_path());
        std::ofstream(target, std::ios::binary) << entry.content;
        expected[entry.path] = entry.content;
    }
    return expected;
}

// Runs xorriso in mkisofs mode through the shell, with paths in single quotes and output
// discarded; the image is written next to the tree as <tree>.iso.
stdfs::path makeIso(const stdfs::path& tree, const std::string& options) {
    const stdfs::path image = tree.string() + ".iso";
    const std::string command = "xorriso -as mkisofs " + options + " -o '" + image.string() +
                                "' '" + tree.string() + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return image;
}

// Returns null after a failed expectation when the device or file system cannot be opened.
std::unique_ptr<DiscFileSystem> openImage(const stdfs::path& image) {
    auto device = openBlockFile(image, image.string());
    EXPECT_TRUE(device) << device.error().message;
    auto fileSystem = openFileSystem(*device);
    EXPECT_TRUE(fileSystem) << fileSystem.error().message;
    return fileSystem ? std::move(*fileSystem) : nullptr;
}

// Byte i is (i * 7 + seed + i / 2048) & 0xFF; the i / 2048 term shifts each block, so with seed 1
// byte 0 is 1 and byte 2048 is 2.
std::string pattern(std::size_t size, int seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + static_cast<std::size_t>(seed) + i / 2048) & 0xFF);
    }
    return bytes;
}

TEST(IsoReader, PrefersJolietAndReadsEveryFileOfTheTree) {
    std::vector<SourceEntry> entries{
        {"Ünïcødé €.txt", false, "unicode"},
        {"日本語/ファイル.txt", false, "japanese"},
        {"empty.bin", false, ""},
        {"empty folder", true, ""},
        {"a/b/c/d/e/f/g/h/i/j/deep.txt", false, "deep"},
        {"large.bin", false, pattern(300'000, 1)},
        {"A name with spaces and a long tail of characters 0123456789.txt", false, "long"},
    };
    for (int i = 0; i < 500; ++i) {
        entries.push_back({"many/file" + std::to_string(i) + ".dat", false, std::to_string(i)});
    }
    const auto tree = scratch() / "joliet";
    const auto expected = writeTree(tree, entries);
    // -J with -joliet-long adds a Joliet tree that keeps the long names; the reader must pick it.
    auto fileSystem = openImage(makeIso(tree, "-J -joliet-long -V 'Tax papers 2024'"));
    ASSERT_TRUE(fileSystem);
    EXPECT_EQ(fileSystem->kind(), FileSystemKind::Joliet);
    EXPECT_EQ(fileSystem->volumeLabel(), "Tax papers 2024");
    // The size reported for the volume must equal the image file's size.
    EXPECT_EQ(fileSystem->totalSize(), stdfs::file_size(tree.string() + ".iso"));

    // Pieces of 5000 bytes do not match the 2048-byte block, so reads start inside blocks.
    auto files = testing::snapshot(*fileSystem, 5000);
    ASSERT_TRUE(files) << files.error().message;
    EXPECT_EQ(*files, expected);

    const auto sourceTime = stdfs::last_write_time(tree / "large.bin");
    const auto sourceSeconds = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::file_clock::to_sys(sourceTime).time_since_epoch());
    auto stat = fileSystem->stat("large.bin");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->size, 300'000u);
    // A tolerance of one second, as the file's time is compared in whole seconds.
    EXPECT_NEAR(static_cast<double>(stat->mtimeSeconds), static_cast<double>(sourceSeconds.count()),
                1.0);
}

TEST(IsoReader, ReadsThePrimaryTreeWithoutJoliet) {
    const auto tree = scratch() / "primary";
    const auto expected = writeTree(tree, {{"README.TXT", false, "read me"},
                                           {"DATA/PART1.BIN", false, pattern(10'000, 2)},
                                           {"DATA/NOEXT", false, "no extension"}});
    // Without -J only the primary tree exists, so these names use capitals and the reader has to
    // fall back to it.
    auto fileSystem = openImage(makeIso(tree, "-iso-level 2 -V PRIMARY"));
    ASSERT_TRUE(fileSystem);
    EXPECT_EQ(fileSystem->kind(), FileSystemKind::Iso9660);
    EXPECT_EQ(fileSystem->volumeLabel(), "PRIMARY");
    auto files = testing::snapshot(*fileSystem);
    ASSERT_TRUE(files) << files.error().message;
    EXPECT_EQ(*files, expected);
}

// Writes value little-endian at at..at+3 and big-endian at at+4..at+7: 0x01020304 gives 04 03 02
// 01 01 02 03 04.
void putBoth32(std::vector<std::byte>& record, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        record[at + static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
        record[at + 7 - static_cast<std::size_t>(i)] = static_cast<std::byte>(value >> (8 * i));
    }
}

// Reads the little-endian 32-bit value at at.
std::uint32_t le32At(const std::vector<std::byte>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// A file over 4 GiB is recorded as several directory records of one name, all but
// the last marked "more extents". The test rewrites a small image's record into
// such a pair, with the second extent placed past 4 GiB.
TEST(IsoReader, JoinsTheExtentsOfAFileRecordedInSeveralRecords) {
    const auto tree = scratch() / "multi";
    writeTree(tree, {{"BIG.BIN", false, "first bytes"}});
    std::ifstream in(makeIso(tree, "-iso-level 3"), std::ios::binary);
    const std::vector<char> raw((std::istreambuf_iterator<char>(in)), {});
    auto image = std::make_shared<testing::SparseImage>(0);
    image->write(0, std::as_bytes(std::span(raw)));

    // The primary volume descriptor lies at block 16 of the image.
    const auto primary = image->bytesAt(16 * 2048, 2048);
    // The root directory's record starts at byte 156 of the descriptor, and its extent block sits
    // little-endian at byte 2 of that record.
    const std::uint64_t rootOffset = std::uint64_t{le32At(primary, 156 + 2)} * 2048;
    auto root = image->bytesAt(rootOffset, 2048);
    std::size_t at = 0;
    // Walks records by their length byte until one has a 9-byte identifier, the length of the name
    // in the trailing comment.
    while (std::to_integer<int>(root[at + 32]) != 9) {  // "BIG.BIN;1"
        at += std::to_integer<std::size_t>(root[at]);
    }
    const std::size_t length = std::to_integer<std::size_t>(root[at]);
    std::vector<std::byte> first(root.begin() + static_cast<std::ptrdiff_t>(at),
                                 root.begin() + static_cast<std::ptrdiff_t>(at + length));
    std::vector<std::byte> second = first;
    // 0xFFFFF800 is a whole number of blocks just under 4 GiB, so the second extent holds file
    // bytes from 4294965248 on.
    constexpr std::uint32_t kFirstLength = 0xFFFFF800;
    constexpr std::uint32_t kSecondBlock = 3'000'000;  // about 5.7 GiB into the volume
    putBoth32(first, 10, kFirstLength);
    // The flag bit is set on the first record only, so the reader goes on to the next record of
    // the same name.
    first[25] |= std::byte{0x80};
    putBoth32(second, 2, kSecondBlock);
    putBoth32(second, 10, 5);
    // Inserting the first record at at pushes the old record to at+length; the erase removes it,
    // and the second record goes in right after the first.
    root.insert(root.begin() + static_cast<std::ptrdiff_t>(at), first.begin(), first.end());
    root.erase(root.begin() + static_cast<std::ptrdiff_t>(at + length),
               root.begin() + static_cast<std::ptrdiff_t>(at + 2 * length));
    root.insert(root.begin() + static_cast<std::ptrdiff_t>(at + length), second.begin(),
                second.end());
    // The block is cut back to 2048 bytes, which drops only spare space when the root block has
    // room for one more record.
    root.resize(2048);
    image->write(rootOffset, root);
    image->write(std::uint64_t{kSecondBlock} * 2048, std::as_bytes(std::span("tail!", 5)));
    // The image ends right after the block holding the tail.
    image->resize((std::uint64_t{kSecondBlock} + 1) * 2048);

    auto fileSystem = openFileSystem(image);
    ASSERT_TRUE(fileSystem) << fileSystem.error().message;
    auto file = (*fileSystem)->openFile("BIG.BIN");
    ASSERT_TRUE(file) << file.error().message;
    ASSERT_EQ((*file)->size(), std::uint64_t{kFirstLength} + 5);
    std::string bytes(16, '?');
    // From kFirstLength - 4 the read gets four zero bytes, which were never written, and then the
    // second extent's 5 bytes: 9 bytes in all.
    auto got = (*file)->read(kFirstLength - 4, std::as_writable_bytes(std::span(bytes)));
    ASSERT_TRUE(got);
    EXPECT_EQ(bytes.substr(0, *got), std::string(4, '\0') + "tail!");
    got = (*file)->read(0, std::as_writable_bytes(std::span(bytes)));
    // The start of the file still comes from the first extent's original data.
    EXPECT_EQ(bytes.substr(0, 11), "first bytes");
}

}  // namespace
}  // namespace lodestack::discfs
