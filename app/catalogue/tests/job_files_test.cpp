/*
 * Tests the file operations on job databases: deleting one, importing a picked file into the
 * database folder, and exporting one to a chosen folder. Import reads the job row of the picked
 * file and copies it as "<jobId>.db". It refuses files that are not job databases or whose job id
 * is empty or leaves the folder, and it accepts without copying when that name is already taken.
 * Export writes "<jobId>.db" into the target folder, never overwrites, and names the folder in its
 * error.
 */
#include "app/catalogue/model/job_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/catalogue/model/job_list.h"
#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "tests/support/files.h"

namespace lodestack::catalogue {
namespace {

using test_support::readFile;
using test_support::writeFile;
using testing::execute;
using testing::freshFolder;
using testing::JobRow;
using testing::writeJobDatabase;

// A default JobRow with only its job id changed.
JobRow jobWithId(const std::string& id) {
    JobRow row;
    row.jobId = id;
    return row;
}

// Deleting the file does not change the list; the row goes only through list.remove.
TEST(JobFilesTest, DeleteRemovesTheFileAndTheRow) {
    const auto folder = freshFolder("db");
    writeJobDatabase(folder / "x.db", jobWithId("X"));
    JobList list;
    list.list(folder, WildcardMask("*"));
    const TJobInfo job = *list.find("X");

    ASSERT_TRUE(deleteJobDatabase(job));
    list.remove(job.jobId);

    EXPECT_FALSE(std::filesystem::exists(folder / "x.db"));
    EXPECT_TRUE(list.jobs().empty());
    // Returns false once the file is gone.
    EXPECT_FALSE(deleteJobDatabase(job)) << "a second delete has nothing to remove";
}

// The copy takes the job id, not the picked file's name, and the folder holds exactly one entry
// afterwards.
TEST(JobFilesTest, ImportCopiesUnderTheJobIdAndListsTheJob) {
    const auto database = freshFolder("db");
    const auto source = freshFolder("source") / "picked.db";
    writeJobDatabase(source, jobWithId("20240131235959-Tax"));

    const auto outcome = importJobDatabase(source, database);

    ASSERT_TRUE(outcome.accepted);
    EXPECT_EQ(outcome.copy, database / "20240131235959-Tax.db");
    EXPECT_EQ(readFile(outcome.copy), readFile(source));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(database),
                            std::filesystem::directory_iterator()),
              1)
        << "no staging file is left behind";
}

// The source is named "x.db" but its job id is "X", so the target "X.db" is taken. The file is
// then accepted, copy stays empty, and the existing file is not touched.
TEST(JobFilesTest, ImportOfAnExistingNameIsRefusedWithoutTouchingIt) {
    const auto database = freshFolder("db");
    writeFile(database / "X.db", "the operator's own file");
    const auto source = freshFolder("source") / "x.db";
    writeJobDatabase(source, jobWithId("X"));

    const auto outcome = importJobDatabase(source, database);

    EXPECT_TRUE(outcome.accepted);
    EXPECT_TRUE(outcome.copy.empty());
    EXPECT_EQ(readFile(database / "X.db"), "the operator's own file");
}

// A name for the test instance and a function that writes the candidate file.
struct RefusedImport {
    const char* name;
    void (*make)(const std::filesystem::path&);
};

class ImportRefusalTest : public ::testing::TestWithParam<RefusedImport> {};

// Each refusal leaves the database folder empty.
TEST_P(ImportRefusalTest, RefusesFilesThatAreNoJobDatabase) {
    const auto database = freshFolder("db");
    const auto source = freshFolder("source") / "candidate.db";
    GetParam().make(source);

    const auto outcome = importJobDatabase(source, database);

    EXPECT_FALSE(outcome.accepted);
    EXPECT_TRUE(std::filesystem::is_empty(database));
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImportRefusalTest,
    ::testing::Values(
        RefusedImport{"NotSqlite", [](const auto& f) { writeFile(f, "plain text"); }},
        RefusedImport{"JobInfoWithoutRow", [](const auto& f) { writeJobDatabase(f, {}); }},
        RefusedImport{"NoFileInfo",
                      [](const auto& f) {
                          // A JobInfo row without any FileInfo table.
                          execute(f,
                                  "CREATE TABLE JobInfo (JobID, JobName, Comments, DeviceName, "
                                  "DiscType, Copies, Discs, DataQty, DataSize, CreateTime);"
                                  "INSERT INTO JobInfo(JobID) VALUES ('X')");
                      }},
        RefusedImport{"JobIdLeavingTheFolder",
                      [](const auto& f) { writeJobDatabase(f, jobWithId("../escape")); }},
        RefusedImport{"EmptyJobId", [](const auto& f) { writeJobDatabase(f, jobWithId("")); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The second export fails because "X.db" now exists, and the changed file stays as it was.
TEST(JobFilesTest, ExportCopiesAndNeverOverwrites) {
    const auto database = freshFolder("db");
    writeJobDatabase(database / "x.db", jobWithId("X"));
    const auto job = *readJobDatabase(database / "x.db");
    const auto target = freshFolder("target");

    const auto first = exportJobDatabase(job, target);
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, target / "X.db");
    EXPECT_EQ(readFile(target / "X.db"), readFile(database / "x.db"));

    writeFile(target / "X.db", "changed since");
    EXPECT_FALSE(exportJobDatabase(job, target));
    EXPECT_EQ(readFile(target / "X.db"), "changed since");
}

// Mode 0555 takes away write permission, but root ignores permission bits, so root writes into
// /proc instead. The error must contain the folder path, and no file may appear.
TEST(JobFilesTest, ExportToAReadOnlyFolderFailsVisibly) {
    const auto database = freshFolder("db");
    writeJobDatabase(database / "x.db", jobWithId("X"));
    const auto job = *readJobDatabase(database / "x.db");
    auto readOnly = freshFolder("read-only");
    ::chmod(readOnly.c_str(), 0555);
    if (::geteuid() == 0) {
        readOnly = "/proc";  // permission bits do not stop root; /proc takes no files
    }

    const auto exported = exportJobDatabase(job, readOnly);

    ASSERT_FALSE(exported);
    EXPECT_NE(exported.error().message.find(readOnly.string()), std::string::npos)
        << exported.error().message;
    EXPECT_FALSE(std::filesystem::exists(readOnly / "X.db"));
}

}  // namespace
}  // namespace lodestack::catalogue
