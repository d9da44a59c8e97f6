// Whole unspool runs on a virtual drive: the restore modes, the conflict policies,
// split files over two discs, and the order of the reports.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/fs/folders.h"
#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

// The disc's index database sits at the root under this name, and the OldPath test builds the
// database path it expects from it.
constexpr const char* kIndexName = "20240131235959-Backup.db";

// A disc path below the test's own folder, so that "/" + the path lands there.
std::string underWork(const fsys::path& work, const std::string& rest) {
    // Dropping the leading "/" turns the absolute work folder into a disc path: work "/tmp/w" and
    // rest "original" give "tmp/w/original", which OldPath restores to "/tmp/w/original".
    return work.string().substr(1) + "/" + rest;
}

// Adds disc builders to UnspoolTest, whose insertDisc, runOn and describe put files on the virtual
// drive and run unspool against them.
class RestoreTest : public UnspoolTest {
protected:
    // The disc's index database with the given rows, as its root file.
    DiscFile indexFile(const std::vector<FileRow>& rows) {
        // makeIndex writes the database to a file and readFile takes its bytes, so the index lands
        // on the disc as an ordinary root file.
        return {kIndexName, readFile(makeIndex(kIndexName, rows))};
    }

    std::vector<DiscFile> smallJob(const std::string& top) {
        // The job row's values come back unchanged in the Database, Disc and QtySize reports of
        // the --checkdisc run.
        const auto index = makeIndex(kIndexName, {{top, "a.txt", 5, 1}, {top, "b.bin", 70000, 1}},
                                     JobRow{"Backup", "2024-01-31 23:59:59", 3, 1});
        std::string big(70000, 'x');
        // One differing byte inside the 70000-byte file makes a copy that drops or shifts data
        // compare unequal.
        big[12345] = 'y';
        return {{kIndexName, readFile(index)},
                {top + "/docs/a.txt", "alpha"},
                {top + "/b.bin", big},
                {top + "/docs/deep/c.txt", "gamma"}};
    }
};

TEST_F(RestoreTest, SpecialPathRestoresEveryFileBelowTheChosenFolder) {
    const auto job = smallJob("home/ann");
    insertDisc(job);
    const fsys::path target = m_work / "restore";
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    // Every disc file, the index included, is expected below the target, so bytes is the sum of
    // all four contents.
    std::map<std::string, std::string> expected;
    std::uint64_t bytes = 0;
    for (const DiscFile& file : job) {
        expected[file.discPath] = file.content;
        bytes += file.content.size();
    }
    EXPECT_EQ(readTree(target), expected);
    const std::vector<Report> milestones = result.milestones();
    // The milestones are the label, a Start, one File summary whose key is the file count and
    // whose value is the byte total, and an End.
    ASSERT_EQ(milestones.size(), 4u);
    EXPECT_EQ(milestones[0].item, "Label");
    EXPECT_EQ(milestones[0].value, "DISC-001");
    EXPECT_EQ(milestones[1], (Report{"Restoring", "Start", "", ""}));
    EXPECT_EQ(milestones[2], (Report{"4", "File", std::to_string(bytes), ""}));
    EXPECT_EQ(milestones[3], (Report{"", "End", "", ""}));
    ASSERT_FALSE(result.withItem("Progress").empty());
    // The last Progress report must reach 100 percent.
    EXPECT_EQ(result.withItem("Progress").back().value, "100");
    // The console counts everything before copying and ends each line with "\r\n".
    EXPECT_NE(result.console.find("Calculate Files and File Sizes. Please wait...\r\n"
                                  "Total Files: 4    File Sizes: " +
                                  std::to_string(bytes) + "\r\n"),
              std::string::npos);
    // With OverWrite and an empty target nothing is skipped, so the NoCopy line shows zero files
    // and zero bytes.
    EXPECT_NE(result.console.find("Copy Files: 4    File Sizes: " + std::to_string(bytes) +
                                  "\r\nNoCopy Files: 0    File Sizes: 0\r\n"),
              std::string::npos);
}

TEST_F(RestoreTest, OldPathChecksTheDiscThenRestoresToTheArchivedPlaces) {
    const std::string top = underWork(m_work, "original");
    insertDisc(smallJob(top));
    const std::string database = deviceId() + ":/" + kIndexName;

    const RunResult check = runOn(describe("OldPath", {}, "OverWrite"), {"--checkdisc"});
    const std::vector<Report> expectedCheck{
        {"2024-01-31 23:59:59", "Database", database, ""},
        {"1", "Disc", "Backup", ""},
        {"3", "QtySize", "1", ""},
        {"", "CheckEnd", "", ""},
    };
    ASSERT_EQ(check.reports.size(), 5u);
    // The first of the five reports is left out; the remaining four must match in order.
    EXPECT_EQ(std::vector<Report>(check.reports.begin() + 1, check.reports.end()), expectedCheck);
    EXPECT_FALSE(fsys::exists(m_work / "original"));

    const RunResult copy = runOn(describe("OldPath", {}, "OverWrite"), {"--database", database});
    // Because the database is passed with --database, the copy run does not report it again.
    EXPECT_EQ(copy.withItem("Database").size(), 0u);
    EXPECT_EQ(copy.milestones().back().item, "End");
    EXPECT_EQ(readFile(m_work / "original/docs/a.txt"), "alpha");
    EXPECT_EQ(readFile(m_work / "original/docs/deep/c.txt"), "gamma");
    EXPECT_EQ(fsys::file_size(m_work / "original/b.bin"), 70000u);
    EXPECT_EQ(copy.withItem("File").front().key, "3");  // the index database stays on the disc
}

TEST_F(RestoreTest, DiscTitlePathTakesTheCleanedLabelAndAFreeCopyName) {
    // The label "A:B" is reported as the cleaned name "_A_B".
    insertDisc({{"top/a.txt", "alpha"}}, "A:B");
    const fsys::path target = m_work / "restore";
    // The cleaned name and its first copy name are both taken, so the run must go on to "_A_B -
    // Copy (2)".
    fsys::create_directories(target / "_A_B");
    fsys::create_directories(target / "_A_B - Copy");

    const RunResult result = runOn(describe("DiscTitlePath", target, "OverWrite"));

    const std::string chosen = (target / "_A_B - Copy (2)").string();
    EXPECT_EQ(result.withItem("Label").front().value, "_A_B");
    ASSERT_EQ(result.withItem("RestorePath").size(), 1u);
    EXPECT_EQ(result.withItem("RestorePath").front().value, chosen);
    EXPECT_EQ(readFile(chosen + "/top/a.txt"), "alpha");
    // The existing folder with the cleaned name receives nothing.
    EXPECT_TRUE(fsys::is_empty(target / "_A_B"));
}

// One policy run: the policy name given to describe, the contents of d afterwards, the expected
// key of the File report (the copied count), and whether the console shows the Abandoned line.
struct PolicyCase {
    const char* policy;
    std::map<std::string, std::string> after;  // the destination folder afterwards
    const char* fileKey;
    bool abandonedLine;
};

class ConflictPolicyTest : public RestoreTest, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(ConflictPolicyTest, ExistingFilesAreTreatedByThePolicy) {
    insertDisc({{"d/report.txt", "new report"}, {"d/README", "new readme"}});
    const fsys::path target = m_work / "restore";
    writeFile(target / "d/report.txt", "old report");
    writeFile(target / "d/report - Copy.txt", "old copy");
    // report.txt and README clash with the disc's files; "report - Copy.txt" already holds
    // AutoIncrement's first free name, pushing the new report to "report - Copy (2).txt", while
    // README, having no extension, becomes "README - Copy".
    writeFile(target / "d/README", "old readme");

    const RunResult result = runOn(describe("SpecialPath", target, GetParam().policy));

    EXPECT_EQ(readTree(target / "d"), GetParam().after);
    EXPECT_EQ(result.withItem("File").front().key, GetParam().fileKey);
    EXPECT_TRUE(result.withItem("CopyError").empty());
    // 2 files of 20 bytes is "new report" (10) plus "new readme" (10); only Abandoned prints the
    // line.
    EXPECT_EQ(result.console.find("Abandoned Files: 2    File Sizes: 20\r\n") != std::string::npos,
              GetParam().abandonedLine);
}

// The last argument names each instantiation after its policy, so a failure shows as
// .../OverWrite, .../AutoIncrement or .../Abandoned.
INSTANTIATE_TEST_SUITE_P(Policies, ConflictPolicyTest,
                         ::testing::Values(PolicyCase{"OverWrite",
                                                      {{"report.txt", "new report"},
                                                       {"report - Copy.txt", "old copy"},
                                                       {"README", "new readme"}},
                                                      "2",
                                                      false},
                                           PolicyCase{"AutoIncrement",
                                                      {{"report.txt", "old report"},
                                                       {"report - Copy.txt", "old copy"},
                                                       {"report - Copy (2).txt", "new report"},
                                                       {"README", "old readme"},
                                                       {"README - Copy", "new readme"}},
                                                      "2",
                                                      false},
                                           PolicyCase{"Abandoned",
                                                      {{"report.txt", "old report"},
                                                       {"report - Copy.txt", "old copy"},
                                                       {"README", "old readme"}},
                                                      "0",
                                                      true}),
                         [](const auto& info) { return std::string(info.param.policy); });

// Segment .001 is on disc 1 and .002.end on disc 2: the first run only stores its segment in the
// temporary folder, and the second joins both.
TEST_F(RestoreTest, SplitFileIsJoinedInTheRunThatBringsItsLastSegment) {
    const fsys::path target = m_work / "restore";
    // 100000 + 3000 = 103000, the size the Assembly report gives.
    const std::string first(100000, '1'), second(3000, '2');
    const std::vector<FileRow> rows{{"data", "big.iso.001", 100000, 1},
                                    {"data", "small.txt", 5, 1},
                                    {"data", "big.iso.002.end", 3000, 2}};
    const DiscFile index = indexFile(rows);  // restored too: it is a file of the disc
    const std::string indexBytes = std::to_string(index.content.size());
    insertDisc({index, {"data/big.iso.001", first}, {"data/small.txt", "small"}});
    const RunResult run1 = runOn(describe("SpecialPath", target, "OverWrite"));

    ASSERT_EQ(run1.withItem("Split").size(), 1u);
    const Report split = run1.withItem("Split").front();
    // A Split report's value is the segment's disc path and value2 its stored copy, which must sit
    // directly in m_temp.
    EXPECT_EQ(split.value, deviceId() + ":/data/big.iso.001");
    EXPECT_EQ(fsys::path(split.value2).parent_path(), m_temp);
    EXPECT_TRUE(run1.withItem("Assembly").empty());
    // The segment is not counted as a restored file: the count 2 is small.txt and the index, and
    // the bytes are 5 plus the index size.
    EXPECT_EQ(run1.withItem("File").front(),
              (Report{"2", "File", std::to_string(5 + index.content.size()), ""}));
    EXPECT_FALSE(fsys::exists(target / "data/big.iso"));

    insertDisc({index, {"data/big.iso.002.end", second}});
    const RunResult run2 = runOn(describe("SpecialPath", target, "OverWrite"));

    // The temporary name's stem is reused for the second segment's stored copy and appears in the
    // Combine reports.
    const std::string stem = fsys::path(split.value2).stem().string();  // big.iso.<hash>
    // The expected tail of the second run: the stored last segment, one Combine per segment in
    // order, the joined file of 103000 bytes at the target, a File count of 1 for the index alone,
    // then End.
    const std::vector<Report> expected{
        {"", "Split", deviceId() + ":/data/big.iso.002.end",
         (m_temp / (stem + ".002.end")).string()},
        {"", "Combine", "/" + stem + ".001", ""},
        {"", "Combine", "/" + stem + ".002.end", ""},
        {"103000", "Assembly", (target / "data/big.iso").string(), ""},
        {"1", "File", indexBytes, ""},
        {"", "End", "", ""},
    };
    const auto milestones = run2.milestones();
    ASSERT_GE(milestones.size(), expected.size());
    // Only the last six milestones are compared; the label and Start before them are not.
    EXPECT_EQ(std::vector<Report>(milestones.end() - 6, milestones.end()), expected);
    EXPECT_EQ(readFile(target / "data/big.iso"), first + second);
    // After joining, the stored first segment is removed from the temporary folder.
    EXPECT_FALSE(fsys::exists(split.value2));
}

TEST_F(RestoreTest, ASegmentThatCannotBeReadLeavesNoShortFileAndKeepsTheSegments) {
    const fsys::path target = m_work / "restore";
    const std::vector<FileRow> rows{{"data", "big.iso.001", 5000, 1},
                                    {"data", "big.iso.002.end", 2, 2}};
    insertDisc({indexFile(rows), {"data/big.iso.001", std::string(5000, '1')}});
    // A first run stores segment .001 and gives its stored path, which is then replaced by a
    // directory of the same name.
    const std::string first =
        runOn(describe("SpecialPath", target, "OverWrite")).withItem("Split").front().value2;
    fsys::remove(first);
    fsys::create_directory(first);  // there, but not readable as a file

    insertDisc({indexFile(rows), {"data/big.iso.002.end", "22"}});
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    // Joining fails when the stored first segment cannot be read, and the failure is reported once
    // against the last segment's disc path and the intended target.
    const auto errors = result.withItem("CopyError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().value, deviceId() + ":/data/big.iso.002.end");
    EXPECT_EQ(errors.front().value2, (target / "data/big.iso").string());
    EXPECT_TRUE(result.withItem("Assembly").empty());
    // No Assembly is reported and no partial big.iso is left at the target.
    EXPECT_FALSE(fsys::exists(target / "data/big.iso"));
    const std::string last = result.withItem("Split").front().value2;
    // The last segment stays stored with its bytes, so both segments are still available for a
    // later join.
    EXPECT_EQ(readFile(last), "22");
    EXPECT_EQ(result.reports.back().item, "End");
}

TEST_F(RestoreTest, SplitFilesWhosePathsHashAlikeAreJoinedApart) {
    // "01" and "10" hold the same characters: the temporary names' hashes are equal.
    const std::string one(3000, '1'), ten(3000, 'T');
    // All four rows are on disc 1, so both split files are joined in this one run and must not
    // take each other's segments.
    insertDisc({indexFile({{"d/01", "a.bin.001", 2000, 1},
                           {"d/01", "a.bin.002.end", 1000, 1},
                           {"d/10", "a.bin.001", 2000, 1},
                           {"d/10", "a.bin.002.end", 1000, 1}}),
                {"d/01/a.bin.001", one.substr(0, 2000)},
                {"d/01/a.bin.002.end", one.substr(2000)},
                {"d/10/a.bin.001", ten.substr(0, 2000)},
                {"d/10/a.bin.002.end", ten.substr(2000)}});
    const fsys::path target = m_work / "restore";
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));
    EXPECT_EQ(readTree(target / "d"),
              (std::map<std::string, std::string>{{"01/a.bin", one}, {"10/a.bin", ten}}));
    EXPECT_EQ(result.withItem("Assembly").size(), 2u);
}

// "01" and "10" hash alike; 01's file ends on disc 2, where 10's begins and claims the
// next stem, and 01 is joined there. 10's last segment, on disc 3, must find 10's claim.
TEST_F(RestoreTest, ASplitFileStartingWhereAnotherOfItsNameEndedIsJoined) {
    // The disc numbers are 1, 2, 2 and 3, so 01 finishes on the same disc where 10 starts.
    const DiscFile index = indexFile({{"d/01", "a.bin.001", 4, 1},
                                      {"d/01", "a.bin.002.end", 3, 2},
                                      {"d/10", "a.bin.001", 4, 2},
                                      {"d/10", "a.bin.002.end", 3, 3}});
    const std::vector<std::vector<DiscFile>> discs{
        {index, {"d/01/a.bin.001", "one:"}},
        {index, {"d/01/a.bin.002.end", "1st"}, {"d/10/a.bin.001", "ten:"}},
        {index, {"d/10/a.bin.002.end", "2nd"}}};
    const fsys::path target = m_work / "restore";
    std::size_t joined = 0;
    for (std::size_t disc = 0; disc < discs.size(); ++disc) {
        // The labels differ only in the disc number ending them.
        insertDisc(discs[disc], "20240131235959-Backup-00" + std::to_string(disc + 1));
        joined += runOn(describe("SpecialPath", target, "OverWrite")).withItem("Assembly").size();
    }
    EXPECT_EQ(readTree(target / "d"), (std::map<std::string, std::string>{
                                          {"01/a.bin", "one:1st"}, {"10/a.bin", "ten:2nd"}}));
    // Over the three runs each file is joined exactly once.
    EXPECT_EQ(joined, 2u);
}

// The same file archived by two jobs, changed in between: the first disc of one and the
// second of the other make neither version, so they are never joined.
TEST_F(RestoreTest, SegmentsOfAnotherJobAreKeptApart) {
    const std::string versionA = "AAAA-aaa", versionB = "BBBB-bbb";
    // Both jobs list the same two segments of d/v.bin; the labels passed below differ in their job
    // prefix.
    const DiscFile index = indexFile({{"d", "v.bin.001", 4, 1}, {"d", "v.bin.002.end", 4, 2}});
    const fsys::path target = m_work / "restore";
    const auto restoreDisc = [&](const std::string& content, const std::string& segment,
                                 const std::string& label) {
        insertDisc({index, {"d/" + segment, content}}, label);
        return runOn(describe("SpecialPath", target, "OverWrite"));
    };

    const RunResult firstOfA =
        restoreDisc(versionA.substr(0, 4), "v.bin.001", "20240101000000-Video-001");
    const RunResult secondOfB =
        restoreDisc(versionB.substr(4), "v.bin.002.end", "20240202000000-Video-002");

    EXPECT_TRUE(secondOfB.withItem("Assembly").empty());
    EXPECT_FALSE(fsys::exists(target / "d/v.bin"));
    const std::string segmentOfB = secondOfB.withItem("Split").front().value2;
    EXPECT_EQ(readFile(segmentOfB), versionB.substr(4));
    // B's stored last segment "v.bin.<hash>.002.end" loses ".end" and ".002" to the two stem
    // calls, leaving the part compared with the stem of A's stored "v.bin.<hash>.001"; they must
    // differ.
    EXPECT_NE(fsys::path(segmentOfB).stem().stem(),
              fsys::path(firstOfA.withItem("Split").front().value2).stem())
        << "one stem for both jobs";

    const RunResult secondOfA =
        restoreDisc(versionA.substr(4), "v.bin.002.end", "20240101000000-Video-002");
    EXPECT_EQ(secondOfA.withItem("Assembly").size(), 1u);
    EXPECT_EQ(readFile(target / "d/v.bin"), versionA);
    EXPECT_EQ(readFile(segmentOfB), versionB.substr(4)) << "B's segment waits for its own";
}

TEST_F(RestoreTest, FilesOnlyNamedLikeSegmentsAreRestoredAsTheyAre) {
    // backup.7z.001 has no later segment, x.002 has no first one and part lacks .002, so none
    // forms a set and no Split is reported.
    insertDisc({indexFile({{"data", "backup.7z.001", 6, 1},
                           {"data", "x.002", 1, 1},
                           {"data", "part.001", 1, 1},
                           {"data", "part.003.end", 1, 1}}),
                {"data/backup.7z.001", "backup"},
                {"data/x.002", "x"},
                {"data/part.001", "1"},  // ".002" is missing: no complete set
                {"data/part.003.end", "3"}});
    const fsys::path target = m_work / "restore";
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));
    EXPECT_EQ(readTree(target / "data"),
              (std::map<std::string, std::string>{{"backup.7z.001", "backup"},
                                                  {"x.002", "x"},
                                                  {"part.001", "1"},
                                                  {"part.003.end", "3"}}));
    EXPECT_TRUE(result.withItem("Split").empty());
}

TEST_F(RestoreTest, PartialFilesOfEndedRunsAreRemovedAndFinishedFilesStay) {
    const fsys::path target = m_work / "restore";
    // A process id that no process has now, and the test's own, which is alive.
    pid_t ended = 4'000'000;
    // Counts down from 4,000,000 until kill(pid, 0) fails with ESRCH; success or EPERM both mean a
    // process holds that id, so the search goes on.
    while (::kill(ended, 0) == 0 || errno != ESRCH) {
        --ended;
    }
    // Part files named ".unspool-<pid>-<n>.part" lie in destination folders, and copies named
    // "unspool-<pid>-<suffix>.db" lie in the data folder's Temp.
    const std::string stale = ".unspool-" + std::to_string(ended) + "-0.part";
    const std::string live = ".unspool-" + std::to_string(::getpid()) + "-0.part";
    const std::string staleCopy = "unspool-" + std::to_string(ended) + "-AbC123.db";
    writeFile(target / "top" / stale, "half");
    writeFile(target / "top" / live, "busy");
    writeFile(fs::dataFolder() / "Temp" / staleCopy, "old copy");
    insertDisc({indexFile({{"top", "a.txt", 5, 1}}), {"top/a.txt", "alpha"}});
    runOn(describe("SpecialPath", target, "OverWrite"));
    // The live part file stays because the test's own process still runs; the stale part and stale
    // copy are removed.
    EXPECT_EQ(readTree(target / "top"),
              (std::map<std::string, std::string>{{"a.txt", "alpha"}, {live, "busy"}}));
    EXPECT_FALSE(fsys::exists(fs::dataFolder() / "Temp" / staleCopy));
}

// Each folder costs its own name only: a disc nested thousands deep restores in
// little memory, below a folder whose path is longer than one system call takes.
TEST_F(RestoreTest, DeeplyNestedFileArrivesBelowItsWholeChain) {
    // "top" followed by 2100 repetitions of "/d".
    std::string deep = "top";
    for (int i = 0; i < 2100; ++i) {  // 4,200 bytes: past what one path may hold
        deep += "/d";
    }
    insertDisc({{deep + "/f.txt", "deep"}});
    const fsys::path target = m_work / "restore";
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));
    EXPECT_TRUE(result.withItem("CopyError").empty());
    // The single file is copied without a CopyError.
    EXPECT_EQ(result.withItem("File").front().key, "1");
}

TEST_F(RestoreTest, WithCombineOffSegmentsAreOrdinaryFiles) {
    insertDisc({{"data/big.iso.001", "one"},
                {"data/big.iso.002.end", "two"},
                {"data/notes.000", "n"},
                {"data/x.end", "x"}});
    const fsys::path target = m_work / "restore";
    // The fourth argument turns combining off, so names ending in segment suffixes are copied like
    // any other file.
    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite", false));

    EXPECT_EQ(readTree(target / "data"),
              (std::map<std::string, std::string>{{"big.iso.001", "one"},
                                                  {"big.iso.002.end", "two"},
                                                  {"notes.000", "n"},
                                                  {"x.end", "x"}}));
    EXPECT_TRUE(result.withItem("Split").empty());
    // All four files are counted and nothing is stored as a segment.
    EXPECT_EQ(result.withItem("File").front().key, "4");
}

TEST_F(RestoreTest, CheckRunCountsTheFilesAndEndsEvenWhenThereAreNone) {
    insertDisc({{"top/a.txt", "alpha"}, {"top/b.txt", "beta!"}});
    const fsys::path target = m_work / "restore";
    // The check run counts 2 files of 10 bytes ("alpha" 5 plus "beta!" 5) and restores nothing.
    EXPECT_EQ(runOn(describe("SpecialPath", target, "OverWrite"), {"--checkdisc"}).reports.back(),
              (Report{"2", "ChkEnd", "10", ""}));
    EXPECT_FALSE(fsys::exists(target / "top"));

    // A disc holding only an empty folder gives zero files and zero bytes, and a copy run still
    // ends with a File report and End.
    insertDisc({{"empty/", ""}});
    EXPECT_EQ(runOn(describe("SpecialPath", target, "OverWrite"), {"--checkdisc"}).reports.back(),
              (Report{"0", "ChkEnd", "0", ""}));
    const RunResult copy = runOn(describe("SpecialPath", target, "OverWrite"));
    EXPECT_EQ(std::vector<Report>(copy.reports.end() - 2, copy.reports.end()),
              (std::vector<Report>{{"0", "File", "0", ""}, {"", "End", "", ""}}));
}

}  // namespace
}  // namespace lodestack::unspool::testing
