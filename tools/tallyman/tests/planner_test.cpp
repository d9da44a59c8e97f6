/*
 * Checks Planner, which walks a sorted SourceTree from the in-memory lister and packs its files
 * onto numbered discs of m_job.discSize bytes, opening folders that do not fit and, when allowed,
 * splitting large files. FakeDiscLists keeps each disc list's lines, FakeSplitter the segments
 * asked for, FakeIndex the index rows and transaction events, and a callback the progress reports.
 * Each fake can fail at one chosen step, so tests check where the plan stops, which lists were
 * saved and how the index transaction ends. findUnplaceableFile is checked on its own.
 */
#include "tools/tallyman/planner.h"

#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/tallyman/segment_writer.h"
#include "tools/tallyman/tests/fake_source_lister.h"

namespace lodestack::tallyman {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

// start opens a list for a path, addLine appends to it, finish saves it unless its path equals
// failingPath, and abandon drops it.
struct FakeDiscLists : DiscListStore {
    void start(const std::string& path) override { current = {path, {}}; }
    void addLine(std::string_view line) override { current.second.emplace_back(line); }
    Result<void> finish() override {
        // A failed finish leaves the list unsaved, so saved holds only lists that were finished.
        if (current.first == failingPath) {
            return makeError("disc full");
        }
        saved.push_back(std::move(current));
        return {};
    }
    void abandon() override { current = {}; }
    // Records how many lines the current list holds at the moment its sync is asked for.
    void syncAhead() override { syncedWith.push_back(current.second.size()); }
    std::pair<std::string, std::vector<std::string>> current;
    std::vector<std::size_t> syncedWith;  // the lines of each list when its sync began
    std::vector<std::pair<std::string, std::vector<std::string>>> saved;
    std::string failingPath;
};

// Records the source opened and each segment written; failOpen makes every open fail.
struct FakeSplitter : FileSplitter {
    Result<void> open(const std::string& sourcePath) override {
        if (failOpen) {
            return makeError("cannot open");
        }
        opened.push_back(sourcePath);
        return {};
    }
    Result<void> writeSegment(const std::string& segmentPath, std::uint64_t bytes) override {
        // failAtSegment counts from 1, so with 2 the second write fails. With 0 no write fails,
        // since size + 1 is never 0.
        if (static_cast<int>(segments.size()) + 1 == failAtSegment) {
            return makeError("cannot write");
        }
        segments.emplace_back(segmentPath, bytes);
        return {};
    }
    void close() override { ++closes; }

    std::vector<std::string> opened;
    std::vector<std::pair<std::string, std::uint64_t>> segments;
    int closes = 0;
    bool failOpen = false;
    int failAtSegment = 0;
};

// One index row as planned: folder, name on the disc, the file's own name, size and disc number.
// The defaulted == lets ElementsAre compare rows.
struct Row {
    std::string folder, name, ownName;
    std::uint64_t size;
    int disc;
    bool operator==(const Row&) const = default;
};

// Lets gtest print rows when a match fails.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.folder << "|" << row.name << "|" << row.ownName << "|" << row.size << "@"
               << row.disc;
}

struct FakeIndex : FileIndex {
    Result<void> begin() override { return record("BEGIN"); }
    Result<void> addFile(const IndexedFile& file) override {
        // The row is kept before the statement is counted, so a failing insert still leaves its
        // row.
        rows.push_back({std::string(file.folder), std::string(file.name), std::string(file.ownName),
                        file.size, file.discIndex});
        return record("INSERT");
    }
    Result<void> commit() override { return record("COMMIT"); }
    // Rollback is recorded but not counted, so it never fails.
    void rollback() override { events.push_back("ROLLBACK"); }
    // Every statement but rollback is an event; the one named fails.
    Result<void> record(const std::string& event) {
        // Inserts count toward failAtStatement but are left out of events, which therefore show
        // only BEGIN, COMMIT and ROLLBACK.
        if (event != "INSERT") {
            events.push_back(event);
        }
        if (++statements == failAtStatement) {
            return makeError("database or disk is full");
        }
        return {};
    }
    std::vector<Row> rows;
    std::vector<std::string> events;
    int statements = 0;
    int failAtStatement = 0;
};

// A planning run over an in-memory tree.
class PlannerTest : public testing::Test {
protected:
    PlannerTest() {
        // Title "T" names the lists T001.txt, T002.txt and so on; 10-byte discs keep the packing
        // arithmetic small.
        m_job.title = "T";
        m_job.discSize = 10;
    }

    PlanResult plan(const std::vector<std::string>& sources, bool withIndex = false) {
        // The tree is sorted before planning, and the order of entries on each disc comes from it.
        SourceTree tree(m_fs);
        for (const std::string& source : sources) {
            tree.addSource(source);
        }
        tree.sort();
        // Only with an index does the planner get m_index; otherwise it gets nullptr and no rows
        // are written.
        if (withIndex) {
            m_job.indexOn = true;
            m_job.indexFileName = "T.db";
        }
        // Each report becomes "item value", plus " | value2" when a second value is given.
        const PlanReport report = [this](std::string_view item, const std::string& value,
                                         const std::string& value2) {
            m_reports.push_back(std::string(item) + " " + value +
                                (value2.empty() ? "" : " | " + value2));
        };
        // Disc lists, segments and the index file are all named under "/tmp/t".
        Planner planner(m_job, "/tmp/t",
                        {m_lists, m_splitter, withIndex ? &m_index : nullptr, report});
        return planner.run(tree.topLevel());
    }

    std::vector<std::string> discList(std::size_t index) const {
        return m_lists.saved.at(index).second;
    }

    FakeSourceLister m_fs;
    JobSettings m_job;
    FakeDiscLists m_lists;
    FakeSplitter m_splitter;
    FakeIndex m_index;
    std::vector<std::string> m_reports;
};

TEST_F(PlannerTest, FolderThatFitsGoesWholeWithFoldersBeforeFilesAtEachLevel) {
    m_fs.addFile("/d/b", 2);
    m_fs.addFile("/d/sub/x", 3);
    m_fs.addFile("/d/A", 5);  // exactly fills the disc with the others
    // 2 + 3 + 5 = 10 bytes fill one disc, so /d goes whole, with the sub folder before the files.
    // Each line is DATA=disc path<source path, and the disc path is the source path without its
    // leading "/".
    const PlanResult result = plan({"/d"});

    EXPECT_EQ(result.discListsWritten, 1);
    ASSERT_EQ(m_lists.saved.size(), 1u);
    EXPECT_EQ(m_lists.saved[0].first, "/tmp/t/T001.txt");
    EXPECT_THAT(discList(0),
                ElementsAre("DATA=d/sub/x</d/sub/x", "DATA=d/A</d/A", "DATA=d/b</d/b"));
    // Each file is reported as it is listed, and the list's path is reported once the list is
    // saved.
    EXPECT_THAT(m_reports,
                ElementsAre("File /d/sub/x", "File /d/A", "File /d/b", "Text /tmp/t/T001.txt"));
}

TEST_F(PlannerTest, FolderThatDoesNotFitIsOpenedAndFilesStartNewDiscs) {
    m_fs.addFile("/d/big/one", 6);
    m_fs.addFile("/d/big/two", 6);
    m_fs.addFile("/d/small/s", 4);
    m_fs.addFile("/top.txt", 1);  // a source directly under the root
    // 6 + 6 + 4 + 1 = 17 bytes do not fit, so /d is opened, and so is big (12). one puts 6 bytes
    // on disc 1; two does not fit the 4 left and starts disc 2; s fits beside it (6 + 4 = 10);
    // top.txt starts disc 3.
    const PlanResult result = plan({"/d", "/top.txt"}, true);

    EXPECT_EQ(result.discListsWritten, 3);
    // A source directly under the root gets an empty folder.
    EXPECT_THAT(m_index.rows,
                ElementsAre(Row{"d/big", "one", "one", 6, 1}, Row{"d/big", "two", "two", 6, 2},
                            Row{"d/small", "s", "s", 4, 2}, Row{"", "top.txt", "top.txt", 1, 3}));
    // The index file's line comes after the disc's files, and all rows are written between one
    // BEGIN and one COMMIT.
    EXPECT_THAT(discList(2), ElementsAre("DATA=top.txt</top.txt", "DATA=T.db</tmp/t/T.db"));
    EXPECT_THAT(m_index.events, ElementsAre("BEGIN", "COMMIT"));
}

TEST_F(PlannerTest, DiscHeaderCarriesNumberedLabelAndUntrimmedPassThroughLines) {
    m_job.labelLine = "Label = A-B";
    m_job.passThroughLines = {"Disc = DVD", "  Speed = MAX  "};
    m_fs.addFile("/d/a", 8);
    m_fs.addFile("/d/b", 8);
    // 8 + 8 needs two discs. Each header repeats the label with the disc number in three digits
    // and copies the pass-through lines untrimmed, and addIndexOn, on by default, adds the index
    // line to each disc.
    plan({"/d"}, true);
    ASSERT_EQ(m_lists.saved.size(), 2u);
    EXPECT_THAT(discList(0), ElementsAre("Label = A-B-001", "Disc = DVD", "  Speed = MAX  ",
                                         "DATA=d/a</d/a", "DATA=T.db</tmp/t/T.db"));
    EXPECT_THAT(discList(1), ElementsAre("Label = A-B-002", "Disc = DVD", "  Speed = MAX  ",
                                         "DATA=d/b</d/b", "DATA=T.db</tmp/t/T.db"));
}

TEST_F(PlannerTest, IndexLineOnlyWhenTheIndexGoesOnEveryDisc) {
    m_job.addIndexOn = false;
    m_fs.addFile("/d/a", 1);
    // With addIndexOn off the index is still written, but no disc list names it.
    plan({"/d"}, true);
    EXPECT_THAT(discList(0), ElementsAre("DATA=d/a</d/a"));
}

TEST_F(PlannerTest, PathsInDiscListsAreLineSafe) {
    m_fs.addFile("/d/50%<x\n", 1);
    plan({"/d"});
    // "%" becomes %25, "<" becomes %3C and the newline becomes %0A in both paths, so an entry
    // stays on one line and its one "<" separates the two paths.
    EXPECT_THAT(discList(0), ElementsAre("DATA=d/50%25%3Cx%0A</d/50%25%3Cx%0A"));
}

struct SplitCase {
    const char* name;
    std::uint64_t usedBefore;  // bytes of a file placed before the big one
    std::uint64_t bigSize;
    std::int64_t fileThreshold, spaceThreshold;
    std::vector<Row> bigRows;  // rows of the big file: name on disc, size, disc
    int discs;
};

TEST_F(PlannerTest, SplitArithmeticOnTenByteDiscs) {
    // On 10-byte discs: 3 used leaves 7, so 12 splits 7 + 5, and 25 splits 10 + 10 + 5. 8 used
    // leaves 2, below a threshold of 3, so a new disc starts. A 7-byte file below a file threshold
    // of 8 is not split. A full disc is closed first. 20 splits 10 + 10 without a third list, and
    // 7 into 7 free goes whole.
    const std::vector<SplitCase> cases = {
        {"fills free space then the rest",
         3,
         12,
         0,
         0,
         {{"d", "big.001", "big", 7, 1}, {"d", "big.002.end", "big", 5, 2}},
         2},
        {"whole discs in the middle",
         0,
         25,
         0,
         0,
         {{"d", "big.001", "big", 10, 1},
          {"d", "big.002", "big", 10, 2},
          {"d", "big.003.end", "big", 5, 3}},
         3},
        {"free space below its threshold starts a new disc",
         8,
         15,
         0,
         3,
         {{"d", "big.001", "big", 10, 2}, {"d", "big.002.end", "big", 5, 3}},
         3},
        {"file below its threshold goes whole to the next disc",
         8,
         7,
         8,
         0,
         {{"d", "big", "big", 7, 2}},
         2},
        {"a full disc is closed before a split",
         10,
         15,
         0,
         0,
         {{"d", "big.001", "big", 10, 2}, {"d", "big.002.end", "big", 5, 3}},
         3},
        {"last segment filling its disc leaves no empty list",
         0,
         20,
         0,
         0,
         {{"d", "big.001", "big", 10, 1}, {"d", "big.002.end", "big", 10, 2}},
         2},
        {"equal to the free space goes whole", 3, 7, 0, 0, {{"d", "big", "big", 7, 1}}, 1},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fakes are reset so each case starts empty; m_job keeps the settings set below.
        m_fs = {};
        m_lists = {};
        m_splitter = {};
        m_index = {};
        m_job.splitOn = true;
        m_job.fileSplitThreshold = c.fileThreshold;
        m_job.freeSpaceSplitThreshold = c.spaceThreshold;
        if (c.usedBefore > 0) {
            m_fs.addFile("/d/a", c.usedBefore);
        }
        m_fs.addFile("/d/big", c.bigSize);
        const PlanResult result = plan({"/d"}, true);

        EXPECT_EQ(result.discListsWritten, c.discs);
        EXPECT_EQ(static_cast<int>(m_lists.saved.size()), c.discs);
        std::vector<Row> bigRows = m_index.rows;
        // Segment rows keep "big" as their own name, so this keeps just the big file's rows.
        std::erase_if(bigRows, [](const Row& row) { return row.ownName != "big"; });
        EXPECT_THAT(bigRows, ElementsAreArray(c.bigRows));
        // No segment may be empty.
        for (const auto& [path, bytes] : m_splitter.segments) {
            EXPECT_GT(bytes, 0u) << path;
        }
    }
}

TEST_F(PlannerTest, SegmentsAreListedReportedAndCountedInOrder) {
    m_job.splitOn = true;
    m_fs.addFile("/d/a", 3);
    m_fs.addFile("/d/big", 12);
    plan({"/d"});
    // Segment files are named in the output folder from the file's name, the hex hash of its
    // source path, the number, and ".end" on the last; names on the disc carry no hash.
    const std::string hash = hashText(sourceHash("/d/big"));
    const std::string seg1 = "/tmp/t/big." + hash + ".001";
    const std::string seg2 = "/tmp/t/big." + hash + ".002.end";
    // One open and one close serve both segments.
    EXPECT_THAT(m_splitter.opened, ElementsAre("/d/big"));
    EXPECT_THAT(m_splitter.segments, ElementsAre(std::pair{seg1, 7u}, std::pair{seg2, 5u}));
    EXPECT_EQ(m_splitter.closes, 1);
    EXPECT_THAT(discList(0), ElementsAre("DATA=d/a</d/a", "DATA=d/big.001<" + seg1));
    EXPECT_THAT(discList(1), ElementsAre("DATA=d/big.002.end<" + seg2));
    // The order is checked too: disc 1's list is reported saved before the first segment's File
    // line.
    EXPECT_THAT(m_reports,
                ElementsAre("File /d/a", "Split " + seg1, "Text /tmp/t/T001.txt", "File " + seg1,
                            "Split " + seg2, "File " + seg2, "Text /tmp/t/T002.txt"));
}

// A list's sync may begin early, but only once the list holds all its lines.
TEST_F(PlannerTest, ListsAreSyncedAheadOnlyWhenComplete) {
    m_job.splitOn = true;
    m_job.addIndexOn = true;
    m_fs.addFile("/d/a", 3);
    m_fs.addFile("/d/big", 25);
    plan({"/d"}, true);
    // 3 + 25 on 10-byte discs gives lists holding a with big.001 (7), then big.002 (10), then
    // big.003.end (8).
    ASSERT_EQ(m_lists.saved.size(), 3u);
    // Each sync began with as many lines as its list finally saved, so no list is synced before
    // its last line, the index line included.
    EXPECT_THAT(m_lists.syncedWith,
                ElementsAre(discList(0).size(), discList(1).size(), discList(2).size()));
    // A disc filled by one segment still gets the index line.
    EXPECT_EQ(discList(1).back(), "DATA=T.db</tmp/t/T.db");
}

TEST_F(PlannerTest, EqualNamesInTwoFoldersGetTheirOwnSegmentFiles) {
    m_job.splitOn = true;
    m_fs.addFile("/d/one/big.iso", 15);
    m_fs.addFile("/d/two/big.iso", 15);
    // 15 bytes each: one's second segment (5) and two's first (5) share disc 2, and because the
    // source paths differ their segment files do not clash.
    plan({"/d"});
    ASSERT_EQ(m_splitter.segments.size(), 4u);
    EXPECT_NE(m_splitter.segments[0].first, m_splitter.segments[2].first);
    EXPECT_THAT(discList(1),
                ElementsAre("DATA=d/one/big.iso.002.end<" + m_splitter.segments[1].first,
                            "DATA=d/two/big.iso.001<" + m_splitter.segments[2].first));
}

TEST_F(PlannerTest, FailedSplitStopsThePlanAtOnce) {
    m_job.splitOn = true;
    m_fs.addFile("/d/a", 3);
    m_fs.addFile("/d/big", 25);
    m_fs.addFile("/d/c", 1);
    // a (3) and big.001 (7) fill disc 1, which is saved; the second segment's write then fails.
    m_splitter.failAtSegment = 2;
    const PlanResult result = plan({"/d"}, true);

    // stoppedAt names the source and the splitter's error. c is never placed, the splitter is
    // still closed once, and the index is rolled back.
    EXPECT_EQ(result.stoppedAt, (PlanStop{"/d/big", "cannot write"}));
    EXPECT_EQ(result.discListsWritten, 1);
    EXPECT_EQ(m_lists.saved.size(), 1u);
    EXPECT_EQ(m_reports.back(), "File " + m_splitter.segments[0].first);
    EXPECT_EQ(m_splitter.closes, 1);
    EXPECT_THAT(m_index.events, ElementsAre("BEGIN", "ROLLBACK"));
}

TEST_F(PlannerTest, SourceThatCannotBeOpenedStopsThePlan) {
    m_job.splitOn = true;
    m_fs.addFile("/d/big", 25);
    m_splitter.failOpen = true;
    // Nothing is listed or reported when the source cannot be opened.
    const PlanResult result = plan({"/d"});
    EXPECT_EQ(result.stoppedAt, (PlanStop{"/d/big", "cannot open"}));
    EXPECT_EQ(result.discListsWritten, 0);
    EXPECT_TRUE(m_reports.empty());
}

TEST_F(PlannerTest, DiscListThatCannotBeSavedStopsThePlan) {
    m_fs.addFile("/d/a", 8);
    m_fs.addFile("/d/b", 8);
    // 8 + 8 needs two discs, and saving the second fails.
    m_lists.failingPath = "/tmp/t/T002.txt";
    const PlanResult result = plan({"/d"});
    // stoppedAt names the list's path; only the first list counts, and the failed one is not
    // reported.
    EXPECT_EQ(result.stoppedAt, (PlanStop{"/tmp/t/T002.txt", "disc full"}));
    EXPECT_EQ(result.discListsWritten, 1);
    EXPECT_NE(m_reports.back(), "Text /tmp/t/T002.txt");
}

TEST_F(PlannerTest, SplitFilesWhoseSourceHashesCollideGetTheirOwnSegmentFiles) {
    // "01" and "10" hold the same characters, so the additive hashes are equal.
    ASSERT_EQ(sourceHash("/d/01/a.bin"), sourceHash("/d/10/a.bin"));
    m_job.splitOn = true;
    m_fs.addFile("/d/01/a.bin", 15);
    m_fs.addFile("/d/10/a.bin", 15);
    plan({"/d"});
    // The second file to be split takes hash + 1, so its segments do not overwrite the first
    // file's.
    const std::uint32_t hash = sourceHash("/d/01/a.bin");
    std::vector<std::string> written;
    for (const auto& [path, bytes] : m_splitter.segments) {
        written.push_back(path);
    }
    EXPECT_THAT(written, ElementsAre("/tmp/t/a.bin." + hashText(hash) + ".001",
                                     "/tmp/t/a.bin." + hashText(hash) + ".002.end",
                                     "/tmp/t/a.bin." + hashText(hash + 1) + ".001",
                                     "/tmp/t/a.bin." + hashText(hash + 1) + ".002.end"));
}

TEST_F(PlannerTest, TwoSourcesReachingOneDiscPathKeepBothUnderTwoNames) {
    // The invalid byte is stored on the disc as "%FF", the name of the other file.
    m_fs.addFile("/d/x%FF", 1);
    m_fs.addFile("/d/x\xFF", 2);
    m_fs.addFile("/d/r.txt", 1);
    m_fs.addFile("/d/sub/r.txt", 1);  // same name, other folder: no conflict
    // Both x files reach disc path d/x%FF, and "%" is written as %25 in the list. The second file
    // gets " - Copy", while its source path keeps %FF for the byte. r.txt in another folder keeps
    // its name.
    plan({"/d"}, true);
    EXPECT_THAT(discList(0), ElementsAre("DATA=d/sub/r.txt</d/sub/r.txt", "DATA=d/r.txt</d/r.txt",
                                         "DATA=d/x%25FF</d/x%25FF", "DATA=d/x%25FF - Copy</d/x%FF",
                                         "DATA=T.db</tmp/t/T.db"));
    // The report names the renamed source and, after " | ", the source that kept the disc path.
    EXPECT_THAT(m_reports, testing::Contains("Renamed /d/x\xFF | /d/x%FF"));
    ASSERT_EQ(m_index.rows.size(), 4u);
    // The index row holds the raw byte name with " - Copy", and the own name unchanged.
    EXPECT_EQ(m_index.rows[3], (Row{"d", "x\xFF - Copy", "x\xFF", 2, 1}));
}

TEST_F(PlannerTest, IndexThatCannotBeWrittenStopsThePlan) {
    const struct {
        int failAt;  // statements: BEGIN, an INSERT per file, COMMIT
        std::vector<std::string> events;
    } cases[] = {
        {1, {"BEGIN"}},
        {3, {"BEGIN", "ROLLBACK"}},
        {4, {"BEGIN", "COMMIT", "ROLLBACK"}},
    };
    // The statements are BEGIN = 1, a = 2, b = 3 and COMMIT = 4. A failed BEGIN needs no rollback,
    // a failed insert or COMMIT is rolled back, and each stop names the index file.
    for (const auto& c : cases) {
        m_fs = {};
        m_index = {};
        m_index.failAtStatement = c.failAt;
        m_fs.addFile("/d/a", 1);
        m_fs.addFile("/d/b", 1);
        const PlanResult result = plan({"/d"}, true);
        EXPECT_EQ(result.stoppedAt, (PlanStop{"/tmp/t/T.db", "database or disk is full"}))
            << c.failAt;
        EXPECT_EQ(m_index.events, c.events) << c.failAt;
    }
}

struct PlaceableCase {
    bool splitOn;
    std::int64_t fileThreshold, spaceThreshold;
    std::uint64_t size;
    bool unplaceable;
};

TEST(UnplaceableFile, IsLargerThanADiscAndMayNotBeSplitThere) {
    // A file larger than a disc is unplaceable unless it may be split. Splitting needs the file to
    // be at least the file threshold, and an empty 10-byte disc's free space to be at least the
    // free-space threshold. A file that fits an empty disc is always placeable.
    const std::vector<PlaceableCase> cases = {
        {false, 0, 0, 10, false},  // fits an empty disc
        {false, 0, 0, 11, true},
        {true, 0, 0, 11, false},
        {true, 12, 0, 11, true},  // below the file split threshold
        {true, 11, 0, 11, false},
        {true, 0, 11, 11, true},  // free-space threshold above the disc size
        {true, 0, 10, 11, false},
        {true, 50, 50, 5, false},  // small files always fit somewhere
    };
    for (const PlaceableCase& c : cases) {
        FakeSourceLister fs;
        fs.addFile("/d/f", c.size);
        SourceTree tree(fs);
        tree.addSource("/d");
        JobSettings job;
        job.discSize = 10;
        job.splitOn = c.splitOn;
        job.fileSplitThreshold = c.fileThreshold;
        job.freeSpaceSplitThreshold = c.spaceThreshold;
        EXPECT_EQ(findUnplaceableFile(tree.topLevel(), job).has_value(), c.unplaceable)
            << c.splitOn << " " << c.fileThreshold << " " << c.spaceThreshold << " " << c.size;
    }
}

TEST(UnplaceableFile, NameOrPathLongerThanADiscHoldsIsNamedWithTheReason) {
    // A 250-byte name fits and 255 does not; 200 bytes of 0xE9 are 600 bytes once escaped as %E9.
    // When split, the 250-byte name gains a segment suffix and passes the limit.
    const std::string longName(250, 'n');
    std::string deep;
    // The loop adds 251-byte steps until the path passes 4100 bytes, beyond 4095.
    while (deep.size() < 4100) {
        deep += "/" + longName;
    }
    // Stored as 4090 bytes: the file fits, its last segment's ".003.end" does not.
    std::string nearLimit = "/d";
    // nearLimit is padded to a fixed total, so the path itself fits but a segment suffix does not.
    while (nearLimit.size() + 101 < 3990) {
        nearLimit += "/" + std::string(100, 'n');
    }
    nearLimit += "/" + std::string(4090 - nearLimit.size(), 'm');
    const struct {
        std::string path;
        std::uint64_t size;
        bool splitOn;
        std::string reason;  // empty: the file fits
    } cases[] = {
        {"/d/" + longName, 5, false, ""},
        {"/d/" + longName + "12345", 5, false, "longer than a disc can hold"},
        {"/d/" + std::string(200, '\xE9'), 5, false, "longer than a disc can hold"},  // as %E9
        {"/d/" + longName, 15, true, "when split"},  // "<name>.002.end"
        {deep + "/f", 5, false, "path longer than 4095 bytes"},
        // A folder's name is the reason, the file below it the one named.
        {"/d/" + longName + "12345/f", 5, false, "name \"" + longName + "12345\" longer"},
        {"/d/" + longName + "12345/f", 15, true, "name \"" + longName + "12345\" longer"},
        {nearLimit, 5, false, ""},
        {nearLimit, 15, true, "when split: path longer than 4095 bytes"},
    };
    for (const auto& c : cases) {
        FakeSourceLister fs;
        fs.addFile(c.path, c.size);
        SourceTree tree(fs);
        tree.addSource(c.path);
        JobSettings job;
        job.discSize = 10;
        job.splitOn = c.splitOn;
        const std::optional<Unplaceable> found = findUnplaceableFile(tree.topLevel(), job);
        if (c.reason.empty()) {
            EXPECT_FALSE(found.has_value()) << found->reason;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.path.substr(0, 60);
        // The file is named even when a folder above it is the reason.
        EXPECT_EQ(found->sourcePath, c.path);
        EXPECT_THAT(found->reason, testing::HasSubstr(c.reason));
    }
}

}  // namespace
}  // namespace lodestack::tallyman
