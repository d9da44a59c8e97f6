// Whole unspool runs that meet trouble: failed checks, a drive that stalls or
// cannot read, a full disk, a disc that tries to lead a restore astray, and a file
// past 4 GiB.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "discfs/tests/support/udf_fixture.h"
#include "platform/fs/folders.h"
#include "platform/virtual/virtual_drive.h"
#include "tests/support/file_size_limit.h"
#include "tools/tallyman/index_database.h"
#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

// The job's index database name, used both as the root file of indexed discs and in the JobInfo
// test below.
constexpr const char* kIndexName = "20240131235959-Backup.db";

// Where the bytes of a file lie in the drive's disc image: they are searched for.
std::uint64_t offsetInImage(const std::string& needle) {
    // The whole image is read and searched, and the first match's byte offset is returned. Tests
    // use it to aim a simulated fault at a chosen file's data.
    auto drive = simdev::VirtualDrive::open(UnspoolTest::kDrive);
    const std::string image = readFile(drive->imageFile());
    const std::size_t at = image.find(needle);
    EXPECT_NE(at, std::string::npos);
    return at;
}

class FailureTest : public UnspoolTest {};

struct FaultCase {
    const char* name;
    // The fault kind passed to setFault: "stall" or "unreadable".
    const char* key;
};

class ReadFaultTest : public FailureTest, public ::testing::WithParamInterface<FaultCase> {};

// a.bin has 300,000 bytes with "MARK-BAD" at offset 200,000. The fault covers 2048 bytes from
// where the marker lies in the image. Reading a.bin fails partway through, and b.txt after it is
// still copied.
TEST_P(ReadFaultTest, AFileThatCannotBeReadIsReportedAndTheNextOneIsCopied) {
    std::string damaged(300000, 'd');
    damaged.replace(200000, 8, "MARK-BAD");
    insertDisc({{"top/a.bin", damaged}, {"top/b.txt", "fine"}});
    const std::uint64_t bad = offsetInImage("MARK-BAD");
    // The fault is given as "<offset in image>:<length>".
    setFault(GetParam().key, std::to_string(bad) + ":2048");
    const fsys::path target = m_work / "restore";

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    const auto errors = result.withItem("CopyError");
    ASSERT_EQ(errors.size(), 1u);
    // The CopyError carries the size as its key, the disc path as its value and the destination as
    // value2.
    EXPECT_EQ(errors.front(), (Report{"300000", "CopyError", deviceId() + ":/top/a.bin",
                                      (target / "top/a.bin").string()}));
    const auto causes = result.withItem("Cause");
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_NE(causes.front().value.find("the disc could not be read"), std::string::npos)
        << causes.front().value;
    EXPECT_FALSE(fsys::exists(target / "top/a.bin"));
    EXPECT_EQ(readTree(target / "top"), (std::map<std::string, std::string>{{"b.txt", "fine"}}));
    // One file restored, 4 bytes: "fine".
    EXPECT_EQ(result.withItem("File").front(), (Report{"1", "File", "4", ""}));
    EXPECT_EQ(result.reports.back().item, "End");
    // The console totals the file that was not copied, with its full size.
    EXPECT_NE(result.console.find("NoCopy Files: 1    File Sizes: 300000\r\n"), std::string::npos);
}

// Restored files are made durable a batch at a time; a read error amid a batch still
// leaves every file before it restored, and the reports in the order of the copying.
TEST_F(FailureTest, AReadErrorAmidABatchKeepsAndReportsEveryFileBeforeIt) {
    std::vector<DiscFile> files;
    std::map<std::string, std::string> restored;
    // Four files of 100,000 bytes, each filled with its name's first letter.
    for (const std::string name : {"a.bin", "b.bin", "c.bin", "d.bin"}) {
        files.push_back({"top/" + name, std::string(100000, name[0])});
        restored[name] = files.back().content;
    }
    std::string damaged(300000, 'e');
    damaged.replace(200000, 8, "MARK-BAD");
    files.push_back({"top/e.bin", damaged});
    files.push_back({"top/f.txt", "fine"});
    restored["f.txt"] = "fine";
    insertDisc(files);
    // The unreadable span starts at the marker, 200,000 bytes into e.bin.
    setFault("unreadable", std::to_string(offsetInImage("MARK-BAD")) + ":2048");
    const fsys::path target = m_work / "restore";

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    // Only Progress and CopyError are kept, in the order they were sent.
    std::vector<std::string> order;
    for (const Report& report : result.reports) {
        if (report.item == "Progress" || report.item == "CopyError") {
            order.push_back(report.item + " " + report.value);
        }
    }
    // Of 700,004 bytes, copied in 64 KiB chunks: four files of 100,000, then the
    // damaged one up to its unreadable chunk.
    EXPECT_EQ(order, (std::vector<std::string>{
                         "Progress 9", "Progress 14", "Progress 23", "Progress 28", "Progress 37",
                         "Progress 42", "Progress 52", "Progress 57", "Progress 66", "Progress 75",
                         "Progress 85", "CopyError " + deviceId() + ":/top/e.bin", "Progress 99",
                         "Progress 100"}));
    // Also shows that no hidden file was left behind.
    EXPECT_EQ(readTree(target / "top"), restored);
    // Five files restored: 4 × 100,000 + 4 = 400,004 bytes.
    EXPECT_EQ(result.withItem("File").front(), (Report{"5", "File", "400004", ""}));
}

// A stalled read and an unreadable one must lead to the same reports and the same files.
INSTANTIATE_TEST_SUITE_P(Faults, ReadFaultTest,
                         ::testing::Values(FaultCase{"Stalled", "stall"},
                                           FaultCase{"Unreadable", "unreadable"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One failed start-up check and the Error it must produce.
struct CheckCase {
    const char* name;
    std::function<void(FailureTest&)> setUp;
    // A single "none" entry means no --source argument is passed at all.
    std::vector<std::string> description;  // empty: the usual SpecialPath one
    std::vector<std::string> extra;
    const char* word;
    // A C string, and never null: the test reads its first character.
    const char* cause;  // found in the report's second text; "" when the word says it all
};

class CheckErrorTest : public FailureTest, public ::testing::WithParamInterface<CheckCase> {};

// A disc of the job with its index database holding the rows, and more files.
void makeIndexedDisc(UnspoolTest& test, std::vector<FileRow> rows,
                     std::vector<DiscFile> more = {}) {
    // The disc holds the index at its root and top/a.txt, plus any other files given.
    const auto index = test.makeIndex(kIndexName, rows);
    std::vector<DiscFile> files{{kIndexName, readFile(index)}, {"top/a.txt", "alpha"}};
    files.insert(files.end(), more.begin(), more.end());
    test.insertDisc(files);
}

// Builds the command line from the case. The run must end in the Error with the case's word, and
// top/ must never appear in the target.
TEST_P(CheckErrorTest, AFailedCheckIsTheOnlyReportAfterTheLabelAndNothingIsCopied) {
    const CheckCase& check = GetParam();
    check.setUp(*this);
    const fsys::path target = m_work / "restore";
    const auto description = check.description.empty()
                                 ? describe("SpecialPath", target, "OverWrite")
                                 : check.description;
    std::vector<std::string> arguments{"--caller", kCaller, "--target", deviceId()};
    if (description.front() != "none") {
        arguments.push_back("--source");
        arguments.push_back(writeDescription(description).string());
    }
    arguments.insert(arguments.end(), check.extra.begin(), check.extra.end());

    const RunResult result = run(arguments);

    ASSERT_FALSE(result.reports.empty());
    const Report& error = result.reports.back();
    // value2 is copied from the report itself, so this compares only key, item and word; the cause
    // is checked just below.
    EXPECT_EQ(error, (Report{"", "Error", check.word, error.value2}));
    if (*check.cause == '\0') {
        EXPECT_EQ(error.value2, "");
    } else {
        EXPECT_NE(error.value2.find(check.cause), std::string::npos) << error.value2;
    }
    // The Error may come alone or after the Label, never after anything more.
    EXPECT_LE(result.reports.size(), 2u);
    EXPECT_FALSE(fsys::exists(target / "top"));
}

// A restore to the old place that does not combine split files and overwrites existing ones.
const std::vector<std::string> kOldPath{"RestoreItem = OldPath", "Combine = No",
                                        "RestoreOption = OverWrite"};

INSTANTIATE_TEST_SUITE_P(
    Checks, CheckErrorTest,
    ::testing::Values(
        CheckCase{"NoSuchDrive",
                  [](FailureTest&) {
                      // Removing the drive's folder under the data folder leaves the target device
                      // absent.
                      fsys::remove_all(fs::dataFolder() / "Drives" / UnspoolTest::kDrive);
                  },
                  {},
                  {},
                  "Target",
                  ""},
        CheckCase{"BlankDisc", [](FailureTest& t) { t.insertBlank(); }, {}, {}, "blank", ""},
        CheckCase{"EmptyDrive",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "alpha"}});
                      t.emptyTray();
                  },
                  {},
                  {},
                  "No disc",
                  ""},
        CheckCase{"NoDescription",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "a"}});
                  },
                  {"none"},
                  {},
                  "Source",
                  "no restore description"},
        CheckCase{"NoMode",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "a"}});
                  },
                  {"RestoreOption = OverWrite"},
                  {},
                  "RestoreItem",
                  "names no restore mode"},
        CheckCase{"NoFolder",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "a"}});
                  },
                  {"RestoreItem = SpecialPath", "RestoreOption = OverWrite"},
                  {},
                  "RestorePath",
                  "no folder is given"},
        CheckCase{"NoTemporaryFolder",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "a"}});
                  },
                  {"RestoreItem = OldPath", "Combine = Yes", "RestoreOption = OverWrite"},
                  {},
                  "TempPath",
                  "no folder is given"},
        CheckCase{"NoPolicy",
                  [](FailureTest& t) {
                      t.insertDisc({{"top/a.txt", "a"}});
                  },
                  {"RestoreItem = OldPath", "RestoreOption = Sometimes"},
                  {},
                  "RestoreOption",
                  "no choice for existing files"},
        CheckCase{"TwoRootFiles",
                  [](FailureTest& t) {
                      makeIndexedDisc(t, {{"top", "a.txt", 5, 1}}, {{"loose.txt", "x"}});
                  },
                  kOldPath,
                  {},
                  "No index",
                  "does not hold the job's index database as its only file"},
        CheckCase{"OtherJobsDatabase",
                  [](FailureTest& t) {
                      makeIndexedDisc(t, {{"top", "a.txt", 5, 1}});
                  },
                  kOldPath,
                  {"--database", "sim:reader:/20200101000000-Other.db"},
                  "Database unsuited",
                  "is not the job's sim:reader:/20200101000000-Other.db"},
        CheckCase{"DatabaseWithoutFiles",
                  [](FailureTest& t) { makeIndexedDisc(t, {}); },
                  kOldPath,
                  {},
                  "Database unsuited",
                  "lists no file of any disc"},
        // Crafted databases whose queries would never end or grow without bound.
        CheckCase{"FileInfoIsAnEndlessView",
                  [](FailureTest& t) {
                      // FileInfo is a recursive view that never ends. It must be refused as no
                      // plain table rather than queried.
                      const auto index = t.makeDatabase(
                          kIndexName,
                          {"CREATE VIEW FileInfo AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                           "SELECT i + 1 FROM n) SELECT i AS FileSize, 1 AS DiscIndex, "
                           "'x.001' AS FileName, '' AS FilePath FROM n"});
                      t.insertDisc({{kIndexName, readFile(index)}, {"top/a.txt", "alpha"}});
                  },
                  kOldPath,
                  {},
                  "Database unsuited",
                  "its FileInfo is no plain table"},
        CheckCase{"RootFileIsNoDatabase",
                  [](FailureTest& t) {
                      // The root file holds plain text, so it cannot be opened as SQLite.
                      t.insertDisc({{kIndexName, "not a database"}, {"top/a.txt", "alpha"}});
                  },
                  kOldPath,
                  {},
                  "Database unsuited",
                  "it is no SQLite database"}),
    [](const auto& info) { return std::string(info.param.name); });

// The index database is read from a private copy: a disc that cannot give its bytes
// and a temporary folder with no room for them each say so, not only "unsuited".
TEST_F(FailureTest, AnIndexDatabaseThatCannotBeCopiedOffTheDiscSaysWhy) {
    // Both cases must give "Database unsuited" with the real cause in value2. A 1024-byte file
    // size limit makes the private copy fail with "File too large". A fault over the "SQLite
    // format 3" header, which begins every SQLite file, makes the disc unreadable there.
    struct Case {
        const char* name;
        bool damaged;
        rlim_t fileSizeLimit;  // RLIM_INFINITY: room enough
        const char* cause;
    };
    for (const Case& c : {Case{"no room", false, 1024, "File too large"},
                          Case{"read error", true, RLIM_INFINITY, "the disc could not be read"}}) {
        SCOPED_TRACE(c.name);
        makeIndexedDisc(*this, {{"top", "a.txt", 5, 1}});
        if (c.damaged) {
            setFault("unreadable", std::to_string(offsetInImage("SQLite format 3")) + ":2048");
        }
        RunResult result;
        {
            // The limit object lives only for the run inside this block; the checks after it run
            // outside its scope.
            const test_support::FileSizeLimit limit(c.fileSizeLimit);
            result = runOn(kOldPath);
        }
        ASSERT_FALSE(result.reports.empty());
        const Report& error = result.reports.back();
        EXPECT_EQ(error.value, "Database unsuited");
        EXPECT_NE(error.value2.find("could not be copied off the disc"), std::string::npos)
            << error.value2;
        EXPECT_NE(error.value2.find(c.cause), std::string::npos) << error.value2;
    }
}

// A FIFO as the description must be refused by its file type, naming the path, rather than opened.
TEST_F(FailureTest, DescriptionThatIsAPipeIsRefusedAtOnce) {
    insertDisc({{"top/a.txt", "a"}});
    const fsys::path pipe = m_work / "pipe.txt";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // no writer: a blocking open waits for ever
    const RunResult result =
        run({"--caller", kCaller, "--target", deviceId(), "--source", pipe.string()});
    ASSERT_FALSE(result.reports.empty());
    EXPECT_EQ(result.reports.back(),
              (Report{"", "Error", "Source", "not a regular file: " + pipe.string()}));
}

// JobInfo is an endless recursive view of aggregates. With --checkdisc the check must still end,
// leaving out the job rows. The Disc key 1 comes from the FileInfo row, and QtySize shows 0 files
// and 0 bytes.
TEST_F(FailureTest, JobRowsThatNeverEndAreLeftOutAndTheCheckEnds) {
    const auto index = makeDatabase(
        kIndexName,
        {std::string(tallyman::kCreateFileInfo),
         "INSERT INTO FileInfo(FilePath, FileName, FileSize, DiscIndex) VALUES ('top', 'a.txt', "
         "5, 1)",
         "CREATE VIEW JobInfo AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
         "SELECT group_concat(i) AS JobName, group_concat(i) AS CreateTime, count(i) AS DataQty, "
         "sum(i) AS DataSize FROM n"});
    insertDisc({{kIndexName, readFile(index)}, {"top/a.txt", "alpha"}});
    const RunResult result = runOn(kOldPath, {"--checkdisc"});
    const std::vector<Report> expected{
        {"", "Database", deviceId() + ":/" + kIndexName, ""},
        {"1", "Disc", "", ""},
        {"0", "QtySize", "0", ""},
        {"", "CheckEnd", "", ""},
    };
    ASSERT_EQ(result.reports.size(), 5u);
    // The first report is skipped; the four after it must match exactly.
    EXPECT_EQ(std::vector<Report>(result.reports.begin() + 1, result.reports.end()), expected);
}

// A UDF image with the entry "evil/../escape.txt" replaces the inserted placeholder disc's image.
// safe.txt arrives, and the bad entry is reported once under its first component, "evil".
// escape.txt must appear nowhere under jail, the parent a "../" would reach.
TEST_F(FailureTest, HostileNamesOnTheDiscNeverLeadOutsideTheRestoreFolder) {
    discfs::testing::UdfFixtureOptions options;
    const auto fixture = discfs::testing::buildUdfFixture(
        {{"safe.txt", false, "safe"}, {"evil/../escape.txt", false, "escaped"}}, options);
    // Inserting a placeholder makes the drive's image file exist, so it can then be overwritten
    // with the fixture's bytes.
    insertDisc({{"placeholder.txt", "x"}});
    auto drive = simdev::VirtualDrive::open(kDrive);
    const auto bytes = fixture.image->flat();
    writeFile(drive->imageFile(),
              std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const fsys::path target = m_work / "jail" / "restore";

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    EXPECT_EQ(readFile(target / "safe.txt"), "safe");
    const auto errors = result.withItem("CopyError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front().value, deviceId() + ":/evil");
    EXPECT_EQ(result.reports.back().item, "End");
    for (const auto& entry : fsys::recursive_directory_iterator(m_work / "jail")) {
        EXPECT_NE(entry.path().filename(), "escape.txt") << entry.path();
    }
}

// linked/ in the target is a directory link to a folder outside, and plain/b.txt is a file link to
// a file there. The file link is replaced by a regular file and not written through. The directory
// link is not entered, so linked/a.txt fails and the outside folder stays unchanged.
TEST_F(FailureTest, SymbolicLinksInTheDestinationAreNotFollowed) {
    insertDisc({{"linked/a.txt", "into link"}, {"plain/b.txt", "new b"}});
    const fsys::path target = m_work / "restore";
    const fsys::path outside = m_work / "outside";
    writeFile(outside / "b.txt", "outside b");
    fsys::create_directories(target / "plain");
    fsys::create_directory_symlink(outside, target / "linked");
    fsys::create_symlink(outside / "b.txt", target / "plain/b.txt");

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    EXPECT_EQ(readTree(outside), (std::map<std::string, std::string>{{"b.txt", "outside b"}}));
    EXPECT_FALSE(fsys::is_symlink(target / "plain/b.txt"));
    EXPECT_EQ(readFile(target / "plain/b.txt"), "new b");
    ASSERT_EQ(result.withItem("CopyError").size(), 1u);
    EXPECT_EQ(result.withItem("CopyError").front().value2, (target / "linked/a.txt").string());
}

// A write that fails part way through a large file (a full disk) fails that file
// alone: the files around it arrive and no hidden part is left behind.
TEST_F(FailureTest, AWriteErrorInALargeFileFailsThatFileAlone) {
    // 20 MiB + 123 bytes, given as a head text and a size, so the file is larger than its content
    // string.
    constexpr std::uint64_t kMiB = 1024 * 1024;
    const std::uint64_t size = 20 * kMiB + 123;
    insertDisc({{"top/a.txt", "before"},
                {"top/big.bin", "HEAD-OF-THE-FILE", size},
                {"top/c.txt", "after"}});
    const fsys::path target = m_work / "restore";

    RunResult result;
    {
        // The big file's head fits, its tail lies past the limit.
        const test_support::FileSizeLimit limit(10 * kMiB);
        result = runOn(describe("SpecialPath", target, "OverWrite"));
    }

    EXPECT_EQ(result.withItem("CopyError"),
              (std::vector<Report>{{std::to_string(size), "CopyError", deviceId() + ":/top/big.bin",
                                    (target / "top/big.bin").string()}}));
    const auto causes = result.withItem("Cause");
    ASSERT_EQ(causes.size(), 1u);
    EXPECT_NE(causes.front().value.find("File too large"), std::string::npos)
        << causes.front().value;
    EXPECT_EQ(readTree(target / "top"),
              (std::map<std::string, std::string>{{"a.txt", "before"}, {"c.txt", "after"}}));
    // Two files restored, 6 + 5 = 11 bytes ("before" and "after").
    EXPECT_EQ(result.withItem("File").front(), (Report{"2", "File", "11", ""}));
    EXPECT_EQ(result.reports.back().item, "End");
}

TEST_F(FailureTest, AFileLargerThan4GiBArrivesWhole) {
    // Past 4 GiB, so sizes and offsets need more than 32 bits. The extra 3 × 64 KiB + 123 is no
    // whole number of chunks, so the last chunk is partial.
    const std::uint64_t size = (4ull << 30) + 3 * 65536 + 123;
    insertDisc({{"big/huge.bin", "HEAD-OF-THE-FILE", size}});
    const fsys::path target = m_work / "restore";

    const RunResult result = runOn(describe("SpecialPath", target, "OverWrite"));

    const fsys::path restored = target / "big/huge.bin";
    ASSERT_EQ(fsys::file_size(restored), size);
    std::ifstream in(restored, std::ios::binary);
    // Reads 16 bytes each at the start, the middle and the last 16 bytes. The head text must
    // appear at both ends with zeros between.
    std::string head(16, '\0'), middle(16, '\0'), tail(16, '\0');
    in.read(head.data(), 16);
    in.seekg(static_cast<std::streamoff>(size / 2));
    in.read(middle.data(), 16);
    in.seekg(static_cast<std::streamoff>(size - 16));
    in.read(tail.data(), 16);
    EXPECT_EQ(head, "HEAD-OF-THE-FILE");
    EXPECT_EQ(middle, std::string(16, '\0'));
    EXPECT_EQ(tail, "HEAD-OF-THE-FILE");
    // The File report carries the full 64-bit byte count as text.
    EXPECT_EQ(result.withItem("File").front(), (Report{"1", "File", std::to_string(size), ""}));
}

}  // namespace
}  // namespace lodestack::unspool::testing
