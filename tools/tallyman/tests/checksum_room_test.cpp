/*
 * Tests how the checksum list on each disc takes room from its files. Lists and Segments stand in
 * for the disc list store and the file splitter, recording each finished list's lines and each
 * segment's size, so the Planner runs on a FakeSourceLister tree without touching files. The
 * fixture plans on 200-byte discs, where a three-byte path such as "d/a" gets a line of 64 + 2 + 3
 * + 1 = 70 bytes.
 */
#include "tools/tallyman/checksum_room.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/checksums/checksums.h"
#include "tools/tallyman/planner.h"
#include "tools/tallyman/tests/fake_source_lister.h"

namespace lodestack::tallyman {
namespace {

using testing::ElementsAre;

struct Lists : DiscListStore {
    // start and abandon drop the list in progress; only finish keeps its lines, in order.
    void start(const std::string&) override { current.clear(); }
    void addLine(std::string_view line) override { current.emplace_back(line); }
    Result<void> finish() override {
        saved.push_back(std::move(current));
        return {};
    }
    void abandon() override { current.clear(); }
    std::vector<std::string> current;
    std::vector<std::vector<std::string>> saved;
};

struct Segments : FileSplitter {
    Result<void> open(const std::string&) override { return {}; }
    Result<void> writeSegment(const std::string&, std::uint64_t bytes) override {
        sizes.push_back(bytes);
        return {};
    }
    void close() override {}
    std::vector<std::uint64_t> sizes;
};

// Each line of a 200-byte disc's list takes 64 + 2 + path + 1 bytes.
class ChecksumRoom : public testing::Test {
protected:
    ChecksumRoom() {
        m_job.title = "T";
        m_job.discSize = 200;
    }

    void plan(const std::vector<std::string>& sources) {
        SourceTree tree(m_fs);
        for (const auto& source : sources) {
            tree.addSource(source);
        }
        tree.sort();
        // An ASSERT in a helper leaves only the helper; the test goes on to check what was saved.
        ASSERT_FALSE(findUnplaceableFile(tree.topLevel(), m_job));
        Planner planner(m_job, "/tmp/t", {m_lists, m_segments, nullptr, [](auto, auto&, auto&) {}});
        planner.run(tree.topLevel());
    }

    FakeSourceLister m_fs;
    JobSettings m_job;
    Lists m_lists;
    Segments m_segments;
};

TEST(ChecksumLine, IsTheLengthOfTheLineWrittenForTheStoredName) {
    // Each pair is the planned name and the name as stored; the counted length must equal the line
    // sumsLine builds for the stored name, whatever escaping it applies.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"d/a", "d/a"},
        {"d/back\\slash", "d/back\\slash"},
        {"d/line\nbreak\r", "d/line\nbreak\r"},
        {"d/bad\xFF", "d/bad%FF"},  // an invalid byte is stored in its "%XX" form
    };
    for (const auto& [planned, stored] : cases) {
        EXPECT_EQ(checksumLineBytes(planned), checksums::sumsLine({}, stored).size()) << stored;
    }
}

TEST_F(ChecksumRoom, EachFilesLineIsCountedAgainstTheDisc) {
    m_fs.addFile("/d/a", 60);  // 60 + 70 with its line
    m_fs.addFile("/d/b", 60);
    // With checksums off both 60-byte files fit one disc (120 bytes); on, each takes 130, so 260
    // needs two discs. saved is cleared because the fixture's store lives across both rounds.
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        m_lists.saved.clear();
        m_job.checksumsOn = on;
        m_job.passThroughLines = {on ? "Checksums = YES" : "Speed = MAX"};
        plan({"/d"});
        if (on) {
            EXPECT_THAT(m_lists.saved,
                        ElementsAre(ElementsAre("Checksums = YES", "DATA=d/a</d/a"),
                                    ElementsAre("Checksums = YES", "DATA=d/b</d/b")));
        } else {
            EXPECT_THAT(m_lists.saved,
                        ElementsAre(ElementsAre("Speed = MAX", "DATA=d/a</d/a", "DATA=d/b</d/b")));
        }
    }
}

TEST_F(ChecksumRoom, SegmentsLeaveRoomForTheirOwnLines) {
    m_job.checksumsOn = true;
    m_job.splitOn = true;
    m_fs.addFile("/d/s", 30);   // 30 + 70
    m_fs.addFile("/d/z", 500);  // each segment's line counted as "d/z.500.end": 78 bytes
    plan({"/d"});
    // 30 + 70 leaves 100 bytes on the first disc, so the first segment gets 100 - 78 = 22; each
    // later disc 200 - 78 = 122; after 22 + 3 × 122 = 388 bytes, 112 remain. Five segments, the
    // first beside d/s, make five lists.
    EXPECT_THAT(m_segments.sizes, ElementsAre(22, 122, 122, 122, 112));
    EXPECT_EQ(m_lists.saved.size(), 5u);
}

TEST(ChecksumPlaceable, AFileMustFitTogetherWithItsLine) {
    const struct {
        std::int64_t discSize;
        std::uint64_t size;
        bool splitOn;
        bool unplaceable;
    } cases[] = {
        {200, 130, false, false},  // 130 + 70 fills the disc exactly
        {200, 131, false, true},  {200, 131, true, false},
        {78, 131, true, true},  // no segment fits beside its line "d/f.131.end"
        {79, 131, true, false},
    };
    // With 79 bytes each segment carries one byte of data beside its 78-byte line.
    for (const auto& c : cases) {
        FakeSourceLister fs;
        fs.addFile("/d/f", c.size);
        SourceTree tree(fs);
        tree.addSource("/d");
        JobSettings job;
        job.checksumsOn = true;
        job.discSize = c.discSize;
        job.splitOn = c.splitOn;
        EXPECT_EQ(findUnplaceableFile(tree.topLevel(), job).has_value(), c.unplaceable)
            << c.discSize << " " << c.size << " " << c.splitOn;
    }
}

TEST(ReservedTopFolder, OnlyTheChecksumFolderAtTheDiscRootIsRefused) {
    // File or folder, the name at the top level is refused and reported as "/.lodestack"; the same
    // name lower down, or a longer name, passes.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/.lodestack/SHA256SUMS", "/.lodestack"},
        {"/.lodestack", "/.lodestack"},
        {"/d/.lodestack/x", std::nullopt},
        {"/.lodestackX/x", std::nullopt},
    };
    for (const auto& [source, refused] : cases) {
        FakeSourceLister fs;
        fs.addFile(source, 1);
        SourceTree tree(fs);
        tree.addSource(source);
        EXPECT_EQ(findReservedTopFolder(tree.topLevel()), refused) << source;
    }
}

}  // namespace
}  // namespace lodestack::tallyman
