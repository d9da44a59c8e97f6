/*
 * Checks the segment helpers: sourceHash and hashText, the names of segment files and of segments
 * on a disc, and PosixFileSplitter copying consecutive slices of one source into segment files.
 * The splitter tests work on real files in a temporary folder named by the process id, and also on
 * a source under /dev/shm when that folder exists.
 */
#include "tools/tallyman/segment_writer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace lodestack::tallyman {
namespace {

TEST(SourceHash, SumsTheSignedBytesOfTheUtf16LeEncoding) {
    // The hash is printed as upper-case hex of 32 bits, so a negative sum wraps: -23 shows as
    // FFFFFFE9.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"C:\\a.bin", "2A1"},         {"", "0"}, {"/d/big", "1F4"},  // 47+100+47+98+105+103 = 500
        {"\xC3\xA9", "FFFFFFE9"},      // U+00E9: E9 00, the low byte is -23
        {"\xE2\x82\xAC", "FFFFFFCC"},  // U+20AC: AC 20 gives -84 + 32
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(hashText(sourceHash(path)), expected) << path;
    }
}

TEST(SegmentNames, NumberTheSegmentsAndMarkTheLast) {
    // Numbers are padded to three digits and wider ones are kept whole. ".end" marks the last
    // segment, and the disc name carries no hash.
    EXPECT_EQ(segmentFileName("big.iso", 0x2A1, 1, false), "big.iso.2A1.001");
    EXPECT_EQ(segmentFileName("big.iso", 0x2A1, 5, true), "big.iso.2A1.005.end");
    EXPECT_EQ(segmentFileName("x", 0x2A1, 1234, false), "x.2A1.1234");
    EXPECT_EQ(segmentDiscName("big.iso", 2, false), "big.iso.002");
    EXPECT_EQ(segmentDiscName("big.iso", 3, true), "big.iso.003.end");
}

class SplitterTest : public testing::Test {
protected:
    void SetUp() override {
        m_dir =
            std::filesystem::temp_directory_path() / ("tallyman-split-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(m_dir);
        // m_otherSource lies outside m_dir, so it is removed on its own.
        std::filesystem::remove(m_otherSource);
    }

    std::string path(const std::string& name) const { return (m_dir / name).string(); }

    std::string writeSource(std::size_t size, const std::string& file) {
        // Each byte depends on its position, so a segment copied from the wrong offset would not
        // match.
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<char>((i * 7919) >> 3);
        }
        std::ofstream(file, std::ios::binary) << bytes;
        return bytes;
    }
    std::string writeSource(std::size_t size) { return writeSource(size, path("source")); }

    std::filesystem::path m_dir;
    std::filesystem::path m_otherSource;  // on another file system, when there is one
};

// Beside the segments the kernel copies; from another file system (memory) the copy
// goes through the buffer.
TEST_F(SplitterTest, SegmentsHoldTheSourceBytesInOrder) {
    m_otherSource = "/dev/shm/tallyman-split-" + std::to_string(getpid());
    std::vector<std::string> sources{path("source")};
    if (std::filesystem::is_directory(m_otherSource.parent_path())) {
        sources.push_back(m_otherSource.string());
    }
    for (const std::string& sourcePath : sources) {
        const std::size_t chunk = PosixFileSplitter::kBufferSize;
        const std::string source = writeSource(2 * chunk + 12345, sourcePath);
        // 7, chunk + 1 and chunk + 12337 add up to 2 * chunk + 12345, so the segments cover the
        // source exactly and the middle one crosses a buffer boundary.
        const std::vector<std::uint64_t> sizes = {7, chunk + 1, source.size() - chunk - 8};
        PosixFileSplitter splitter;
        ASSERT_TRUE(splitter.open(sourcePath));
        std::string joined;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            const std::string segment = path("seg" + std::to_string(i));
            ASSERT_TRUE(splitter.writeSegment(segment, sizes[i])) << sourcePath;
            EXPECT_EQ(std::filesystem::file_size(segment), sizes[i]) << sourcePath;
            joined += test_support::readFile(segment);
        }
        splitter.close();
        // Joined in order, the segments must equal the source byte for byte.
        EXPECT_EQ(joined, source) << sourcePath;
    }
}

TEST_F(SplitterTest, ReplacesAnOldSegmentAndNeverFollowsALink) {
    writeSource(100);
    std::ofstream(path("victim")) << "keep me";
    // "seg" starts as a link to victim. The write must replace the link with a new 100-byte file
    // and leave victim as it was.
    std::filesystem::create_symlink(path("victim"), path("seg"));
    PosixFileSplitter splitter;
    ASSERT_TRUE(splitter.open(path("source")));
    ASSERT_TRUE(splitter.writeSegment(path("seg"), 100));
    EXPECT_FALSE(std::filesystem::is_symlink(path("seg")));
    EXPECT_EQ(std::filesystem::file_size(path("seg")), 100u);
    EXPECT_EQ(test_support::readFile(path("victim")), "keep me");
}

TEST_F(SplitterTest, FailsWhenTheCopyCannotBeCompleted) {
    writeSource(100);
    std::filesystem::create_directory(path("taken"));
    PosixFileSplitter splitter;
    // Opening a missing source fails; each failed writeSegment below is tried on the same open
    // splitter.
    EXPECT_FALSE(splitter.open(path("missing")));
    ASSERT_TRUE(splitter.open(path("source")));
    EXPECT_FALSE(splitter.writeSegment(path("taken"), 10));  // cannot be created
    EXPECT_FALSE(splitter.writeSegment(path("nofolder/seg"), 10));
    // The source holds 100 bytes, so 101 cannot be copied in full.
    EXPECT_FALSE(splitter.writeSegment(path("seg"), 101));                // source too short
    EXPECT_FALSE(splitter.writeSegment(path(std::string(300, 'n')), 1));  // name too long
}

}  // namespace
}  // namespace lodestack::tallyman
