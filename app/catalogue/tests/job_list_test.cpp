/*
 * Tests JobList and readJobDatabase. JobList lists the job databases in a folder, or one given
 * file, whose job name or comments match a WildcardMask. It orders them newest first by CreateTime
 * and keeps each job id once, with later listings adding to the same list. readJobDatabase turns a
 * file's single JobInfo row into a TJobInfo. A separate out-of-date flag is set by one call and
 * read and cleared by another.
 */
#include "app/catalogue/model/job_list.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"
#include "tests/support/files.h"

namespace lodestack::catalogue {
namespace {

using testing::execute;
using testing::freshFolder;
using testing::JobRow;
using testing::writeJobDatabase;
using testing::writeTenColumnJobDatabase;

// A JobRow with the fields these tests vary; the other fields keep JobRow's defaults.
JobRow job(const std::string& id, const std::string& name, const std::string& createTime,
           const std::string& comments = "") {
    JobRow row;
    row.jobId = id;
    row.jobName = name;
    row.createTime = createTime;
    row.comments = comments;
    return row;
}

// Job ids in list order.
std::vector<std::string> idsOf(const JobList& list) {
    std::vector<std::string> ids;
    for (const auto& listed : list.jobs()) {
        ids.push_back(listed.jobId);
    }
    return ids;
}

// A, B and H are listed: a ten-column JobInfo counts, and B's missing Result reads as "". These
// are not listed: text that is no database, a file without JobInfo, a JobInfo with two rows or
// none, a JobInfo in another column order without FileInfo, and a file inside the folder
// "j-folder.db". The link to a-valid.db does not list A twice. Of the two files with id H, the one
// in h-duplicate.db is kept. The order is Jan 5, Jan 4, Jan 2.
TEST(JobListTest, ListsExactlyTheValidJobDatabasesOnce) {
    const auto folder = freshFolder("db");
    writeJobDatabase(folder / "a-valid.db", job("A", "Valid", "2024-01-05 10:00:00"));
    writeTenColumnJobDatabase(folder / "b-ten-columns.db", job("B", "Old", "2024-01-04 10:00:00"));
    test_support::writeFile(folder / "c-not-sqlite.db", "this is not a database");
    execute(folder / "d-no-jobinfo.db", "CREATE TABLE FileInfo (row_num INTEGER)");
    writeJobDatabase(folder / "e-two-rows.db", job("E", "Two rows", "2024-01-03 10:00:00"));
    execute(folder / "e-two-rows.db",
            "INSERT INTO JobInfo(JobID, JobName) VALUES ('E2', 'second row')");
    writeJobDatabase(folder / "f-empty-jobinfo.db", std::nullopt);
    execute(folder / "g-other-order.db",
            "CREATE TABLE JobInfo (JobName TEXT, JobID TEXT, Comments TEXT, DeviceName TEXT, "
            "DiscType TEXT, Copies INTEGER, Discs INTEGER, DataQty INTEGER, DataSize INTEGER, "
            "CreateTime NUMERIC); INSERT INTO JobInfo VALUES ('G','G','','','',1,1,1,1,"
            "'2024-01-01 00:00:00')");
    writeJobDatabase(folder / "h-duplicate.db", job("H", "First of H", "2024-01-02 10:00:00"));
    writeJobDatabase(folder / "i-duplicate.db", job("H", "Second of H", "2024-01-02 10:00:00"));
    std::filesystem::create_directory(folder / "j-folder.db");
    writeJobDatabase(folder / "j-folder.db" / "inner.db", job("J", "In a sub-folder", "2024"));
    std::filesystem::create_symlink(folder / "a-valid.db", folder / "k-link.db");

    JobList list;
    list.list(folder, WildcardMask("*"));

    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"A", "B", "H"}));
    EXPECT_EQ(list.find("B")->result, "");
    EXPECT_EQ(list.find("A")->result, "S");
    EXPECT_EQ(list.find("H")->jobName, "First of H");
    EXPECT_EQ(list.find("A")->databasePath, folder / "a-valid.db");
}

// copies is read back as the text "3", while discs, dataQty and dataSize are read back as numbers.
TEST(JobListTest, ReadsEveryFieldOfTheJobRow) {
    const auto folder = freshFolder("db");
    JobRow row = job("20240131235959-Tax", "Tax", "2024-01-31 23:59:59", "one|two");
    row.discType = "BD DL";
    row.copies = 3;
    row.discs = 7;
    row.dataQty = 1234;
    row.dataSize = 56789;
    row.result = "F";
    writeJobDatabase(folder / "tax.db", row);

    const auto read = readJobDatabase(folder / "tax.db");

    ASSERT_TRUE(read);
    EXPECT_EQ(read->jobId, "20240131235959-Tax");
    EXPECT_EQ(read->comments, "one|two");
    EXPECT_EQ(read->discType, "BD DL");
    EXPECT_EQ(read->copies, "3");
    EXPECT_EQ(read->discs, 7);
    EXPECT_EQ(read->dataQty, 1234);
    EXPECT_EQ(read->dataSize, 56789);
    EXPECT_EQ(read->createTime, "2024-01-31 23:59:59");
    EXPECT_EQ(read->result, "F");
}

// Search-box text and the job ids it must list, newest first.
struct MaskCase {
    const char* searchText;
    std::vector<std::string> expected;
};

class JobListMaskTest : public ::testing::TestWithParam<MaskCase> {};

// searchMaskFor turns "tax 2024" into a mask that matches "Tax papers 2024" by name and "TAX
// return 2024" by comment. "other" only has "taxi" in its comments and "2024" in its name, and is
// not listed. "übergabe" shows that case folding reaches beyond ASCII, and "?" stands for one
// character.
TEST_P(JobListMaskTest, MatchesNameOrCommentsWithoutRegardToCase) {
    const auto folder = freshFolder("db");
    writeJobDatabase(folder / "1.db", job("by-name", "Tax papers 2024", "2024-03-01 00:00:00"));
    writeJobDatabase(folder / "2.db", job("by-comment", "Receipts", "2024-02-01 00:00:00",
                                          "scanned|TAX return 2024 copies"));
    writeJobDatabase(folder / "3.db",
                     job("other", "Holiday 2024", "2024-01-01 00:00:00", "taxi rides"));
    writeJobDatabase(folder / "4.db", job("umlaut", "Übergabe Akten", "2023-01-01 00:00:00"));

    JobList list;
    list.list(folder, WildcardMask(searchMaskFor(GetParam().searchText)));

    EXPECT_EQ(idsOf(list), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, JobListMaskTest,
    ::testing::Values(MaskCase{"tax 2024", {"by-name", "by-comment"}},
                      MaskCase{"", {"by-name", "by-comment", "other", "umlaut"}},
                      MaskCase{"TAXI", {"other"}}, MaskCase{"übergabe", {"umlaut"}},
                      MaskCase{"h?liday", {"other"}}, MaskCase{"2025", {}}));

// Times from 23:59:59 on Jan 31 to 00:00:01 on Feb 1 sort by full date, and a CreateTime that is
// no date, "yesterday", goes last.
TEST(JobListTest, SortsNewestFirstAcrossADateChange) {
    const auto folder = freshFolder("db");
    writeJobDatabase(folder / "1.db", job("evening", "e", "2024-01-31 23:59:59"));
    writeJobDatabase(folder / "2.db", job("unreadable", "u", "yesterday"));
    writeJobDatabase(folder / "3.db", job("next-morning", "m", "2024-02-01 00:00:01"));
    writeJobDatabase(folder / "4.db", job("last-year", "y", "2023-12-31 23:00:00"));
    writeJobDatabase(folder / "5.db", job("ten-am", "t", "2024-02-01 10:00:00"));

    JobList list;
    list.list(folder, WildcardMask("*"));

    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"ten-am", "next-morning", "evening",
                                                     "last-year", "unreadable"}));
}

// Listing one file adds it in date order. Listing that file a second time adds nothing, and remove
// returns true and drops the job.
TEST(JobListTest, ListingOneFileAddsToTheListAndKeepsItSorted) {
    const auto folder = freshFolder("db");
    writeJobDatabase(folder / "old.db", job("old", "o", "2020-01-01 00:00:00"));
    const auto elsewhere = freshFolder("elsewhere");
    writeJobDatabase(elsewhere / "new.db", job("new", "n", "2024-01-01 00:00:00"));

    JobList list;
    list.list(folder, WildcardMask("*"));
    list.list(elsewhere / "new.db", WildcardMask("*"));
    list.list(elsewhere / "new.db", WildcardMask("*"));  // listed once only

    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"new", "old"}));
    EXPECT_TRUE(list.remove("new"));
    EXPECT_EQ(idsOf(list), (std::vector<std::string>{"old"}));
}

// list returns the number of jobs it listed, which is 0 for a folder that does not exist.
TEST(JobListTest, AMissingFolderListsNothing) {
    JobList list;
    EXPECT_EQ(list.list(freshFolder("db") / "missing", WildcardMask("*")), 0u);
    EXPECT_TRUE(list.jobs().empty());
}

// The first take returns true and clears the mark, so the second take returns false.
TEST(JobListTest, MarkingOutOfDateIsTakenOnce) {
    markJobListOutOfDate();
    EXPECT_TRUE(takeJobListOutOfDate());
    EXPECT_FALSE(takeJobListOutOfDate());
}

}  // namespace
}  // namespace lodestack::catalogue
