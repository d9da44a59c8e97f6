/*
 * Tests how a finished restore job is turned into a text report, a result view, a report file name
 * and a job description file. The helper keyText stands in for the language texts, so each
 * expected line shows which text key and which arguments produced it. pathModeSummary builds one
 * shared job in destination-folder mode; most tests then add problems to it or change single
 * fields. The last tests check the index-name and segment-suffix helpers, and how the description
 * lines escape paths and follow the mode and the file policy.
 */
#include "app/restore/job/restore_report.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

#include "app/restore/job/restore_description.h"
#include "app/restore/job/restore_texts.h"
#include "platform/text/text.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

// Texts shaped like the shipped ones: each key shows itself and its placeholders.
std::string keyText(std::string_view key) {
    // The transparent std::less<> comparator lets find() take the string_view key without building
    // a std::string.
    static const std::map<std::string, std::string, std::less<>> kFormats{
        {"Restore.stStartTime", "Start %04d-%02d-%02d %02d:%02d:%02d"},
        {"Restore.stRestoreIndexMode", "Index %s"},
        {"Restore.stRestoreNormalMode", "Into %s"},
        {"Restore.stRunCopies", "Read %d"},
        {"Restore.stSuccessCopies", "Good %d"},
        {"Restore.stFailCopies", "Bad %d"},
        {"Restore.stRestoreFiles", "Files %s"},
        {"Restore.stRestoreFileSize", "MB %s"},
        {"Restore.stVerifiedFiles", "Proven %s"},
        {"Restore.stCopyErrorOfDisc", "%s on %s"},
        {"Restore.stCopyErrorOfDiscCause", "%s on %s: %s"},
        {"Restore.stFailedDiscOf", "%s failed: %s"},
        {"Restore.stUnverifiedOfDisc", "%s is %s of %s"},
        {"Restore.RMDBOldPath", "job %s of %s-%s-%s %s:%s:%s"},
        {"Restore.stOKBadInfo", "%d/%d/%d"},
        {"Restore.stFileInfo", "%s files %s MB"},
    };
    const auto found = kFormats.find(key);
    // Keys without a format come back as the key itself, so headings such as
    // "Restore.stErrorReport" appear verbatim in the expected lines.
    return found != kFormats.end() ? found->second : std::string(key);
}

// Builds the start time through mktime from local fields, so the report's local-time formatting
// gives back these same fields whatever time zone the test runs in.
std::int64_t localTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // -1 lets mktime work out daylight saving itself; a fixed 0 or 1 could shift the result by an
    // hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Two discs restored and one failed give "Read 3". The byte count is one byte over 3 MiB, so "MB
// 4" shows that the size is rounded up. filesRestored checks the thousands separators.
RestoreSummary pathModeSummary() {
    RestoreSummary summary;
    summary.startTime = localTime(2024, 3, 5, 7, 8, 9);
    summary.options.mode = RestoreMode::SpecialPath;
    summary.options.destination = "/srv/restore";
    summary.options.discTitleFolder = true;
    summary.discsRestored = 2;
    summary.discsFailed = 1;
    summary.filesRestored = 1234567;
    summary.bytesRestored = 3 * 1048576 + 1;
    return summary;
}

TEST(RestoreReport, CleanPathModeJobHasTheSummaryAndTheHeading) {
    // A job with no problems still ends with a blank line, the error-report heading and a closing
    // blank line, ten lines in all.
    const auto lines = restoreReportLines(pathModeSummary(), keyText);
    const std::vector<std::string> expected{"Start 2024-03-05 07:08:09",
                                            "Into /srv/restore",
                                            "Read 3",
                                            "Good 2",
                                            "Bad 1",
                                            "Files 1,234,567",
                                            "MB 4",
                                            "",
                                            "Restore.stErrorReport",
                                            ""};
    EXPECT_EQ(lines, expected);
}

TEST(RestoreReport, ProvenFilesFollowTheSizeOnlyWhenADiscCarriedChecksums) {
    auto summary = pathModeSummary();
    // Any set filesVerified, even zero, adds the "Proven" line right after the size, which makes
    // eleven lines where the clean job had ten.
    summary.filesVerified = 0;  // a disc with a list whose files all failed
    auto lines = restoreReportLines(summary, keyText);
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(lines[6], "MB 4");
    EXPECT_EQ(lines[7], "Proven 0");
    summary.filesVerified = 1234;
    EXPECT_EQ(restoreReportLines(summary, keyText)[7], "Proven 1,234");
}

TEST(RestoreReport, ListsEveryKindOfProblemOnceEach) {
    auto summary = pathModeSummary();
    // The second failed disc has an empty title, so the report shows the unlabelled-disc text in
    // its place.
    summary.failedDiscs = {{"T-004", "the restore program stopped"}, {"", "blank"}};
    summary.pendingDiscs = {"20240131235959-Tax papers-003"};
    // Three segments of one split file: in the report they collapse into one line, with the
    // suffixes stripped and the path placed under destination/disc title. In the view each segment
    // gets its own row.
    for (const char* suffix : {".001", ".002", ".003.end"}) {
        summary.splitSegments.push_back({"T-001",
                                         std::string("sim:dvd1:/home/ann/Movie.avi") + suffix,
                                         std::string("/tmp/Movie.avi.1A") + suffix});
    }
    // The first copy error has an empty cause and uses the short format; the second fills the
    // cause and uses the "%s on %s: %s" form.
    summary.copyErrors.push_back(
        {0, 0, 10, "T-002", "sim:dvd1:/home/ann/a.txt", "/srv/restore/T-002/home/ann/a.txt", ""});
    summary.copyErrors.push_back({0, 0, 10, "T-002", "sim:dvd1:/home/ann/d.txt",
                                  "/srv/restore/T-002/home/ann/d.txt", "read error"});
    summary.missingTargetDisks.push_back({"T-002", "/nowhere/b.txt"});
    summary.unverifiedFiles.push_back(
        {"T-002", "sim:dvd1:/home/ann/c.txt", "/srv/restore/T-002/home/ann/c - Unverified.txt"});

    const auto lines = restoreReportLines(summary, keyText);
    // The problem sections begin after the ten lines of the clean report. Each section is its
    // heading, its items and a blank line.
    const std::vector<std::string> problems(lines.begin() + 10, lines.end());
    const std::vector<std::string> expected{
        "Restore.stFailedDiscItem",
        "T-004 failed: the restore program stopped",
        "Restore.stUnlabelledDisc failed: blank",
        "",
        "Restore.stlackDiscItem",
        "20240131235959-Tax papers-003",
        "",
        "Restore.stSplitFileItem",
        "/srv/restore/T-001/home/ann/Movie.avi",
        "",
        "Restore.stCopyErrorItem",
        "/srv/restore/T-002/home/ann/a.txt on T-002",
        "/srv/restore/T-002/home/ann/d.txt on T-002: read error",
        "",
        "Restore.stDiskNoExistItem",
        "/nowhere/b.txt",
        "",
        "Restore.stUnverifiedItem",
        "/srv/restore/T-002/home/ann/c - Unverified.txt is "
        "home/ann/c.txt of T-002",
        ""};
    EXPECT_EQ(problems, expected);

    const auto view = buildResultView(summary, keyText);
    // Ten rows: two failed discs, one pending disc, three split segments, two copy errors, one
    // missing target and one unverified file, in that order.
    ASSERT_EQ(view.rows.size(), 10u);
    EXPECT_EQ(view.rows[0].columns,
              (std::array<std::string, 4>{"", "T-004", "the restore program stopped", ""}));
    EXPECT_EQ(view.rows[1].columns,
              (std::array<std::string, 4>{"", "Restore.stUnlabelledDisc", "blank", ""}));
    // For split segments the name and folder columns come from the source path, with the drive
    // prefix and its slash removed, not from the temporary file.
    EXPECT_EQ(view.rows[3].columns,
              (std::array<std::string, 4>{"Movie.avi.001", "T-001", "Restore.stSplitFileNoComplete",
                                          "home/ann"}));
    EXPECT_EQ(view.rows[7].columns,
              (std::array<std::string, 4>{"d.txt", "T-002", "Restore.stCopyError: read error",
                                          "home/ann"}));
    EXPECT_EQ(view.rows[8].columns,
              (std::array<std::string, 4>{"b.txt", "T-002", "Restore.stDiskNoExist", "nowhere"}));
    EXPECT_EQ(view.rows[9].columns,
              (std::array<std::string, 4>{"c.txt", "T-002", "Restore.stUnverified", "home/ann"}));
    // The discs line is stOKBadInfo filled with read/good/bad, 2 + 1 = 3 read.
    EXPECT_EQ(view.discsLine, "3/2/1");
    EXPECT_EQ(view.filesLine, "1,234,567 files 4 MB");
    EXPECT_EQ(view.logLines.front(), "Job done...");
}

TEST(RestoreReport, IndexModeNamesTheJobFromTheIndexFileName) {
    RestoreSummary summary;
    summary.options.mode = RestoreMode::OldPath;
    // With no index file there is no job name or date to fill RMDBOldPath, so the mode line falls
    // back to the RMNODBOldPath key, and the report's index line is left empty.
    EXPECT_EQ(buildResultView(summary, keyText).modeLine, "Restore.RMNODBOldPath");
    EXPECT_EQ(restoreReportLines(summary, keyText)[1], "Index ");
    EXPECT_TRUE(buildResultView(summary, keyText).logLines.empty());  // complete: no summary

    // The index file name gives both the job name after the 14-digit timestamp and the date and
    // time fields that fill RMDBOldPath.
    summary.referenceIndex = "sim:dvd1:/20240131235959-Tax papers.db";
    summary.pendingDiscs = {"x-002"};
    const auto view = buildResultView(summary, keyText);
    EXPECT_EQ(view.modeLine, "job Tax papers of 2024-01-31 23:59:59");
    EXPECT_EQ(restoreReportLines(summary, keyText)[1], "Index Tax papers");
    EXPECT_EQ(view.logLines[0], "Job aborted...");
    EXPECT_EQ(view.logLines[1], "Job Name: Tax papers");
}

TEST(RestoreReport, FileNameFollowsTheStartTimeAndTheFileHasAByteOrderMark) {
    const auto summary = pathModeSummary();
    // The name is the start time as YYYYMMDDhhmmss, a dash, the stRestoreReport text and ".txt".
    EXPECT_EQ(proposedReportName(summary, keyText), "20240305070809-Restore.stRestoreReport.txt");
    const auto file = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "report.txt";
    ASSERT_TRUE(writeRestoreReport(file, {"a", "ü"}));
    // The file starts with the UTF-8 byte order mark and each line ends in CR LF, the last one
    // included.
    EXPECT_EQ(test_support::readFile(file),
              "\xEF\xBB\xBF"
              "a\r\n\xC3\xBC\r\n");
}

TEST(RestoreTexts, IndexNamesAndDiscPaths) {
    // A name with no timestamp prefix, and a prefix with a non-digit in its 14 characters, both
    // give no result.
    EXPECT_FALSE(parseIndexName("sim:dvd1:/notes.db"));
    EXPECT_FALSE(parseIndexName("/x/2024013123595X-a.db"));
    // Both the final ".NNN.end" suffix and a plain ".NNN" segment suffix are stripped.
    EXPECT_EQ(withoutSegmentSuffix("a/Movie.avi.003.end"), "a/Movie.avi");
    EXPECT_EQ(withoutSegmentSuffix("a/Movie.avi.002"), "a/Movie.avi");
}

TEST(RestoreDescription, LinesFollowModeAndPolicyWithLineSafePaths) {
    RestoreJobOptions options;
    options.temporaryFolder = "/tmp/t%1";
    options.mode = RestoreMode::OldPath;
    // Old-path mode has no RestorePath line. The '%' of the temporary folder is escaped as %25 so
    // a reader can tell it from an escape, and the unset file setting gives AutoIncrement.
    EXPECT_EQ(restoreDescriptionLines(options),
              (std::vector<std::string>{"RestoreItem = OldPath", "Combine = Yes",
                                        "TempPath = /tmp/t%251", "RestoreOption = AutoIncrement"}));
    options.mode = RestoreMode::SpecialPath;
    // The leading space and the newline become %20 and %0A, so the value survives trimming and
    // stays on one line. With the disc-title folder on, the item is DiscTitlePath.
    options.destination = " /srv/new\nline";
    options.fileSetting = FileSetting::NoCopyFile;
    EXPECT_EQ(restoreDescriptionLines(options),
              (std::vector<std::string>{"RestoreItem = DiscTitlePath",
                                        "RestorePath = %20/srv/new%0Aline", "Combine = Yes",
                                        "TempPath = /tmp/t%251", "RestoreOption = Abandoned"}));
    options.discTitleFolder = false;
    options.fileSetting = FileSetting::OverWrite;
    const auto lines = restoreDescriptionLines(options);
    EXPECT_EQ(lines.front(), "RestoreItem = SpecialPath");
    EXPECT_EQ(lines.back(), "RestoreOption = OverWrite");

    // The description file is written into the temporary folder, and its bytes must equal the same
    // lines encoded as UTF-16LE.
    options.temporaryFolder = std::getenv("LODESTACK_HOME");
    const auto written = writeRestoreDescription(options);
    ASSERT_TRUE(written);
    EXPECT_EQ(test_support::readFile(*written),
              text::encodeUtf16LeLines(restoreDescriptionLines(options)));
}

}  // namespace
}  // namespace lodestack::corvath
