/*
 * Tests the UDF reader end to end. Each case builds a volume image, or formats one with the
 * mkudffs tool, opens it with openFileSystem, and compares what the reader lists and reads against
 * what was written. Fixture volumes cover several revisions, embedded small files, a 5 GiB file, a
 * folder of 3000 entries, and single zeroed structures that have second copies. expectedSnapshot
 * turns a fixture tree into the path-to-content map that testing::snapshot returns, so a whole
 * tree is checked in one assertion.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "discfs/device/block_device.h"
#include "discfs/disc_file_system.h"
#include "discfs/tests/support/tree_snapshot.h"
#include "discfs/tests/support/udf_fixture.h"

namespace lodestack::discfs {
namespace {

using testing::buildUdfFixture;
using testing::FixtureEntry;
using testing::kFolderMark;
using testing::UdfFixtureOptions;

// Builds a file path nested depth folders down; depth 2 gives level0/level1/bottom.txt, and
// expectedSnapshot then lists level0 and level0/level1 as folders.
std::string deepPath(int depth) {
    std::string path;
    for (int i = 0; i < depth; ++i) {
        path += "level" + std::to_string(i) + "/";
    }
    return path + "bottom.txt";
}

std::string pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // Byte i is (i*131 + i/2048) mod 256, and the i/2048 term shifts each 2048-byte stretch:
        // byte 0 is 0 but byte 2048 is 1, so a read from the wrong block returns different bytes.
        bytes[i] = static_cast<char>((i * 131 + i / 2048) & 0xFF);
    }
    return bytes;
}

// The tree every revision must carry whole.
std::vector<FixtureEntry> sampleTree() {
    // The entries cover non-ASCII names, a 5000-byte file spanning blocks, an empty file, an empty
    // folder, a 30-level path, and a file of exactly 4096 bytes that ends on a 2048-byte boundary.
    return {
        {"hello.txt", false, "hello world"},
        {"Ünïcødé €.txt", false, pattern(5000)},
        {"日本語/ファイル.txt", false, "naïve"},
        {"empty.bin", false, ""},
        {"empty folder", true, ""},
        {deepPath(30), false, "deep"},
        {"blocks/exact.bin", false, pattern(4096)},
    };
}

std::map<std::string, std::string> expectedSnapshot(const std::vector<FixtureEntry>& tree) {
    std::map<std::string, std::string> expected;
    for (const auto& entry : tree) {
        // Each slash marks an ancestor folder, so a/b/c.txt adds a and a/b as folders; a prefix
        // shared by several entries is written again with the same mark.
        for (std::size_t slash = entry.path.find('/'); slash != std::string::npos;
             slash = entry.path.find('/', slash + 1)) {
            expected[entry.path.substr(0, slash)] = kFolderMark;
        }
        expected[entry.path] = entry.folder ? kFolderMark : entry.content;
    }
    return expected;
}

// One instantiation: a UDF revision and whether small files are stored inside their file entries.
struct RevisionCase {
    std::uint16_t revision;
    bool embed;
};

class UdfRevision : public ::testing::TestWithParam<RevisionCase> {};

TEST_P(UdfRevision, ReadsEveryFolderAndFileByteForByte) {
    const auto tree = sampleTree();
    // The label holds a non-ASCII character, so it must survive encoding and decoding beyond plain
    // ASCII.
    auto fixture = buildUdfFixture(tree, {GetParam().revision, "Backup 2024 ✓", GetParam().embed});
    auto fileSystem = openFileSystem(fixture.image);
    ASSERT_TRUE(fileSystem) << fileSystem.error().message;
    EXPECT_EQ((*fileSystem)->kind(), FileSystemKind::Udf);
    EXPECT_EQ((*fileSystem)->volumeLabel(), "Backup 2024 ✓");
    EXPECT_GT((*fileSystem)->totalSize(), 0u);

    // Small pieces make reads cross block and extent boundaries.
    auto files = testing::snapshot(**fileSystem, 1000);
    ASSERT_TRUE(files) << files.error().message;
    EXPECT_EQ(*files, expectedSnapshot(tree));

    auto stat = (*fileSystem)->stat("/Ünïcødé €.txt");
    ASSERT_TRUE(stat) << stat.error().message;
    EXPECT_EQ(stat->size, 5000u);
    EXPECT_FALSE(stat->isFolder);
    // Every fixture entry carries kFixtureTime, which includes a time zone offset, so this checks
    // the reader's timestamp conversion.
    EXPECT_EQ(stat->mtimeSeconds, testing::kFixtureTime);
}

// The fixture gives 0x0250 and 0x0260 a metadata partition and the others none; embedding is tried
// on the oldest and the newest revision.
INSTANTIATE_TEST_SUITE_P(Revisions, UdfRevision,
                         ::testing::Values(RevisionCase{0x0102, false}, RevisionCase{0x0150, false},
                                           RevisionCase{0x0201, false}, RevisionCase{0x0250, false},
                                           RevisionCase{0x0260, false}, RevisionCase{0x0102, true},
                                           RevisionCase{0x0260, true}),
                         [](const auto& info) {
                             char name[32];
                             // Names come out as Udf0102 or Udf0260Embedded, because gtest
                             // parameter names may hold only letters, digits and underscores.
                             std::snprintf(name, sizeof name, "Udf%04X%s", info.param.revision,
                                           info.param.embed ? "Embedded" : "");
                             return std::string(name);
                         });

class UdfLargeFile : public ::testing::TestWithParam<std::uint16_t> {};

// 5 GiB in extents of just under 1 GiB: reads at 64-bit offsets, across extent joins.
TEST_P(UdfLargeFile, ReadsPastFourGibibytesAndAcrossExtents) {
    // The extra 123 bytes keep the size off any block boundary, so the last read is short.
    constexpr std::uint64_t kSize = (5ull << 30) + 123;
    auto fixture = buildUdfFixture({{"big/movie.mkv", false, "start", kSize}}, {GetParam()});
    const std::uint64_t data = fixture.dataOffset.at("big/movie.mkv");
    // 0x3FFFF800 is 1 GiB less 2048 bytes. The four bytes written two before it straddle that
    // offset, so reading them back needs both sides of the extent join.
    const std::uint64_t extentJoin = 0x3FFFF800;
    const std::uint64_t pastFourGib = (4ull << 30) + 7;
    // Only these patches are stored; every other byte past content reads as zeros, as set by the
    // entry's size field.
    fixture.image->write(data + extentJoin - 2, std::as_bytes(std::span("ABCD", 4)));
    fixture.image->write(data + pastFourGib, std::as_bytes(std::span("WXYZ", 4)));
    fixture.image->write(data + kSize - 3, std::as_bytes(std::span("END", 3)));

    auto fileSystem = openFileSystem(fixture.image);
    ASSERT_TRUE(fileSystem) << fileSystem.error().message;
    auto file = (*fileSystem)->openFile("big/movie.mkv");
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ((*file)->size(), kSize);
    // Returns only the bytes actually read, so a short read shows as a shorter string instead of
    // trailing ? marks.
    auto readAt = [&](std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '?');
        auto got = (*file)->read(offset, std::as_writable_bytes(std::span(bytes)));
        EXPECT_TRUE(got);
        bytes.resize(got ? *got : 0);
        return bytes;
    };
    EXPECT_EQ(readAt(0, 5), "start");
    EXPECT_EQ(readAt(extentJoin - 2, 4), "ABCD");
    EXPECT_EQ(readAt(pastFourGib, 4), "WXYZ");
    // Asks for 10 bytes where only 3 remain; the read must stop at the file size.
    EXPECT_EQ(readAt(kSize - 3, 10), "END");
    // A read starting exactly at the size must succeed with zero bytes, not fail.
    EXPECT_EQ(readAt(kSize, 10), "");
}

// One revision without a metadata partition and one with it.
INSTANTIATE_TEST_SUITE_P(Revisions, UdfLargeFile, ::testing::Values(0x0102, 0x0250));

TEST(UdfReader, ListsAFolderOfManyFiles) {
    std::vector<FixtureEntry> tree;
    // 3000 entries make the directory span many blocks. Each file's content is its own number, so
    // reading file 2999 proves the last identifier points at the right file entry.
    for (int i = 0; i < 3000; ++i) {
        tree.push_back({"many/file " + std::to_string(i) + ".txt", false, std::to_string(i)});
    }
    for (const std::uint16_t revision : {0x0201, 0x0260}) {
        auto fixture = buildUdfFixture(tree, {revision});
        auto fileSystem = openFileSystem(fixture.image);
        ASSERT_TRUE(fileSystem) << fileSystem.error().message;
        auto entries = (*fileSystem)->listFolder("many");
        ASSERT_TRUE(entries) << entries.error().message;
        ASSERT_EQ(entries->size(), tree.size());
        auto file = (*fileSystem)->openFile("many/file 2999.txt");
        ASSERT_TRUE(file);
        EXPECT_EQ(*testing::readWholeFile(**file), "2999");
    }
}

// Damage a reader must work around when a second copy exists.
TEST(UdfReader, FallsBackToSecondCopies) {
    const auto tree = sampleTree();
    struct Damage {
        const char* name;
        std::uint64_t (*offset)(const testing::UdfFixture&);
    };
    // Each damage names a structure with a second copy. The anchor at sector 256 has copies near
    // the end, the main volume descriptor sequence has its reserve, and the metadata file has its
    // mirror.
    const Damage damages[] = {
        {"first anchor", [](const testing::UdfFixture& f) { return f.anchorOffset; }},
        {"main volume sequence",
         [](const testing::UdfFixture& f) { return f.logicalVolumeOffset; }},
        {"metadata file", [](const testing::UdfFixture& f) { return f.metadataFileOffset; }},
    };
    for (const auto& damage : damages) {
        // A fresh fixture each pass keeps damage from carrying over between passes; revision
        // 0x0250 is needed for the metadata file to exist.
        auto fixture = buildUdfFixture(tree, {0x0250});
        const std::vector<std::byte> zeros(2048);
        // Zeroing the whole 2048-byte block destroys the descriptor's tag, so the reader must pass
        // over this copy.
        fixture.image->write(damage.offset(fixture), zeros);
        auto fileSystem = openFileSystem(fixture.image);
        ASSERT_TRUE(fileSystem) << damage.name << ": " << fileSystem.error().message;
        auto files = testing::snapshot(**fileSystem);
        ASSERT_TRUE(files) << damage.name << ": " << files.error().message;
        EXPECT_EQ(*files, expectedSnapshot(tree)) << damage.name;
    }
}

// Volumes made by mkudffs (udftools): an embedded root directory, labels, revisions.
TEST(UdfReader, ReadsEmptyVolumesMadeByMkudffs) {
    const auto folder = std::filesystem::path(std::getenv("LODESTACK_HOME"));
    for (const char* revision : {"1.02", "1.50", "2.01"}) {
        const auto image = folder / (std::string("empty-") + revision + ".img");
        // 4 MiB at 2048-byte blocks is 2048 sectors, enough for an anchor at sector 256.
        // std::system returns 0 only when both truncate and mkudffs succeed, and their output is
        // discarded.
        const std::string command =
            "truncate -s 4M '" + image.string() +
            "' && mkudffs --media-type=hd --blocksize=2048 --udfrev=" + revision +
            " --label='Empty " + revision + "' '" + image.string() + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        auto device = openBlockFile(image, image.string());
        ASSERT_TRUE(device);
        auto fileSystem = openFileSystem(*device);
        ASSERT_TRUE(fileSystem) << revision << ": " << fileSystem.error().message;
        EXPECT_EQ((*fileSystem)->volumeLabel(), std::string("Empty ") + revision);
        auto root = (*fileSystem)->listFolder("");
        ASSERT_TRUE(root) << root.error().message;
        // A freshly formatted volume has an empty root folder.
        EXPECT_TRUE(root->empty());
    }
}

}  // namespace
}  // namespace lodestack::discfs
