// Figures the operator reads: the size display, the disc types and speeds, the job
// name rules, the result window's rows and the text report.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "app/archive/screen/archive_report.h"
#include "app/archive/screen/disc_choice.h"
#include "app/archive/screen/job_settings.h"
#include "app/archive/screen/size_display.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

// Capacity is given in MB. 10000 MB on 4482 MB discs gives 2 full discs (8964 MB) plus 1036 MB, so
// 3 discs, and 1036/4482 ≈ 23.1% shows as 23. A single byte still counts as 1 MB on 1 disc. An
// exact multiple shows the last disc's fill as 0 MB. Zero bytes means zero discs.
TEST(ArchiveScreenSizeDisplay, MegabytesAndDiscsAreRoundedUp) {
    const struct {
        std::uint64_t bytes;
        std::uint64_t capacity;
        std::uint64_t discs;
        const char* fill;
        int percent;
    } cases[] = {
        {10000 * kMegabyteBytes, 4482, 3, "1,036 MB / 4,482 MB", 23},
        {1, 700, 1, "1 MB / 700 MB", 0},
        {8964 * kMegabyteBytes, 4482, 2, "0 MB / 4,482 MB", 0},  // two full discs
        {0, 4482, 0, "0 MB / 4,482 MB", 0},
    };
    for (const auto& c : cases) {
        const auto figures = sizeFigures(c.bytes, c.capacity);
        EXPECT_EQ(figures.discs, c.discs) << c.bytes;
        EXPECT_EQ(fillText(figures), c.fill);
        EXPECT_EQ(figures.lastDiscPercent, c.percent);
    }
    // The MB figure here is the whole total (10,000), not the last disc's fill; both counts get
    // comma grouping.
    EXPECT_EQ(
        countText("%s files, %s MB, %d disc(s)", 12345, sizeFigures(10000 * kMegabyteBytes, 4482)),
        "12,345 files, 10,000 MB, 3 disc(s)");
}

// speedsUpTo cuts the type's speed list at the given speed and includes it. A speed missing from
// the list ("7X" for CD) returns the whole list of nine. The DVD DL list starts at 4X.
TEST(ArchiveScreenDiscChoice, TheJobSpeedListEndsAtTheSettingsSpeed) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(speedsUpTo(DiscType::DVD, "8X"), (V{"2X", "4X", "6X", "8X"}));
    EXPECT_EQ(speedsUpTo(DiscType::DVDDL, "MAX"), (V{"4X", "6X", "8X", "MAX"}));
    EXPECT_EQ(speedsUpTo(DiscType::CD, "7X").size(), 9u);  // unknown: everything
    EXPECT_EQ(speedsUpTo(DiscType::BDDL, "2X"), (V{"2X"}));
    EXPECT_EQ(discTypeItemText(DiscType::DVD, 4482), "DVD - 4,482 MB");
    EXPECT_EQ(discTypeLabel(DiscType::BDDL, 47732), "BD DL (47,732 MB)");
}

TEST(ArchiveScreenJobName, TheNineCharactersForbiddenInFileNames) {
    // These are exactly the nine characters the dialog test expects the name field to refuse.
    for (const char32_t c : std::u32string(U"\\/:*?\"<>|")) {
        EXPECT_TRUE(isForbiddenNameCharacter(c)) << static_cast<char>(c);
    }
    // Includes a non-ASCII letter, which is allowed, so the check works per code point rather than
    // per byte.
    for (const char32_t c : std::u32string(U"a-_. #%ä")) {
        EXPECT_FALSE(isForbiddenNameCharacter(c));
    }
    EXPECT_TRUE(hasForbiddenNameCharacter(U"a:b"));
}

TEST(ArchiveScreenResultTimes, RunTimeShowsHoursOnlyFromOneHourOnAndNoPadding) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {3725, "1:2:5"}, {65, "1:5"}, {3600, "1:0:0"}, {3599, "59:59"}, {0, "0:0"}, {-5, "0:0"}};
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(runTimeText(seconds), text) << seconds;
    }
}

// Fixed stamp and name, so disc titles come out as the jobId plus "-NNN".
ArchiveOutcome outcomeOf(int discs, int copies, int finished, int failed) {
    ArchiveOutcome outcome;
    outcome.jobTimeStamp = "20260102030405";
    outcome.jobName = "Tax";
    outcome.jobId = "20260102030405-Tax";
    outcome.startTimeText = "2026-01-02 03:04:05";
    outcome.discCount = discs;
    outcome.copies = copies;
    outcome.finished = finished;
    outcome.failed = failed;
    return outcome;
}

// Finished copies fill discs in order. With 2 copies, 5 finished gives 2, 2, 1 and 4 finished
// gives 2, 2, 0. The failed argument (1) does not change the rows.
TEST(ArchiveScreenResultDiscs, CopiesPerDiscFollowFromTheFinishedCount) {
    const struct {
        int discs, copies, finished;
        std::vector<std::string> written;
    } cases[] = {
        {3, 2, 5, {"2 / 2", "2 / 2", "1 / 2"}},
        {3, 2, 4, {"2 / 2", "2 / 2", "0 / 2"}},  // third disc failed at once
        {2, 1, 2, {"1 / 1", "1 / 1"}},
        {2, 3, 0, {"0 / 3", "0 / 3"}},
    };
    for (const auto& c : cases) {
        const auto rows = discRows(outcomeOf(c.discs, c.copies, c.finished, 1));
        ASSERT_EQ(rows.size(), c.written.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].copiesText(), c.written[i]);
            EXPECT_EQ(rows[i].complete(), rows[i].written == rows[i].copies);
        }
    }
    // The title is the jobId plus a three-digit disc number.
    EXPECT_EQ(discRows(outcomeOf(3, 2, 5, 0))[2].title, "20260102030405-Tax-003");
}

// When the file check stopped the run, the result is Failed even if an abort was also requested;
// with neither, it is Finished.
TEST(ArchiveScreenResultOutcome, FileCheckFailureComesBeforeTheOperatorsEnd) {
    const struct {
        bool stoppedAtFileCheck;
        bool abortRequested;
        std::string_view status;
    } cases[] = {
        {true, true, "Archive.stBWRSFailed"},
        {false, true, "Archive.stBWRSCanceled"},
        {false, false, "Archive.stBWRSFinished"},
    };
    ArchiveJobRequest request;
    for (const auto& c : cases) {
        auto outcome = outcomeOf(1, 1, 0, 0);
        outcome.abortRequested = c.abortRequested;
        // The third brace field is the file-check flag that the cases vary.
        EXPECT_EQ(outcomeTexts(resultKind({request, outcome, c.stoppedAtFileCheck})).statusKey,
                  c.status);
    }
}

class ArchiveScreenReport : public testing::Test {
protected:
    void SetUp() override {
        m_request.discType = DiscType::BD;
        m_request.copies = 2;
        m_request.writeIndex = false;
        m_request.sources = {"/home/ann/Docs", "/srv/a b.txt"};
        m_outcome = outcomeOf(2, 2, 3, 1);
    }

    // Three DiscInfo rows: two share a title, and the serials are 'AB001', an empty string and
    // NULL. The expected report shows a serial in parentheses only when it is non-empty, and keeps
    // duplicate titles.
    void makeDatabase() {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(m_database.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE DiscInfo (id INTEGER DEFAULT 0 PRIMARY KEY, DiscTitle "
                               "TEXT, DiscSerial TEXT);"
                               "INSERT INTO DiscInfo(DiscTitle, DiscSerial) VALUES "
                               "('20260102030405-Tax-001', 'AB001'),"
                               "('20260102030405-Tax-001', ''),"
                               "('20260102030405-Tax-002', NULL);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed here so the report opens a complete database file.
        sqlite3_close(db);
        m_outcome.keptDatabase = m_database;
    }

    // Keys come back as their own names; formats get marks so the filling shows.
    static std::string text(std::string_view key) {
        // Keys under "BurnSetting." and list headings get no marks. That is why the job name and
        // copies appear as key, space, value, while "[3|1]" shows 3 finished and 1 failed filled
        // into the format.
        const bool plain = key.starts_with("BurnSetting.") || key.ends_with("List");
        return std::string(key) + (plain ? "" : "[%s|%d]");
    }

    ArchiveJobRequest m_request;
    ArchiveOutcome m_outcome;
    std::filesystem::path m_database = fs::dataFolder() / "job.db";
};

TEST_F(ArchiveScreenReport, TheReportHoldsItsTwelveKindsOfLineInOrder) {
    makeDatabase();
    // The third field is false: the run was not stopped at the file check.
    const auto lines = reportLines({m_request, m_outcome, false}, text);
    const std::vector<std::string> expected{
        "BurnSetting.stJobName Tax",
        "Archive.stDiscType[BD|]",
        "Archive.stArchiveTime[2026-01-02 03:04:05|]",
        "Archive.stIncludeIndex[No|]",
        "BurnSetting.stCopies 2",
        "Archive.stArchiveResultOK[3|1]",
        "",
        "Archive.stDiscList",
        "20260102030405-Tax-001(AB001)",
        "20260102030405-Tax-001",
        "20260102030405-Tax-002",
        "",
        "Archive.stArchiveList",
        "/home/ann/Docs",
        "/srv/a b.txt",
    };
    EXPECT_EQ(lines, expected);
    // The byte order mark comes first, and every line, the last one too, ends with "\n".
    EXPECT_EQ(reportBytes({"a", "b"}),
              "\xEF\xBB\xBF"
              "a\nb\n");
    EXPECT_EQ(reportFileName(m_outcome), "20260102030405-Tax.txt");
}

// With no database there are no disc lines: index 8 is the blank separator before the archive
// list, and the twelve lines are six header lines, two headings, two blanks and two sources.
TEST_F(ArchiveScreenReport, WithoutADatabaseTheDiscListIsEmpty) {
    m_outcome.keptDatabase = fs::dataFolder() / "missing.db";
    const auto lines = reportLines({m_request, m_outcome, false}, text);
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[7], "Archive.stDiscList");
    EXPECT_EQ(lines[8], "");
    EXPECT_FALSE(std::filesystem::exists(m_outcome.keptDatabase));  // not created by reading
}

}  // namespace
}  // namespace lodestack::corvath
