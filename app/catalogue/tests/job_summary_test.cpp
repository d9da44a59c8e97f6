/*
 * Checks the free helpers that turn a job database's raw fields into display text: comment lines,
 * result keys, sizes in kilobytes and disc titles. It also reads the disc list back from a
 * database the fixture writes, including one that is missing.
 */
#include "app/catalogue/model/job_summary.h"

#include <gtest/gtest.h>

#include "app/catalogue/model/job_database.h"
#include "app/catalogue/tests/catalogue_test_folder.h"
#include "app/catalogue/tests/job_db_fixture.h"

namespace lodestack::catalogue {
namespace {

using Lines = std::vector<std::string>;

TEST(JobSummaryTest, CommentsSplitAtEveryBar) {
    // Every bar splits, with no trimming, so empty pieces between bars and after a trailing bar
    // are kept; an empty text and the text "(null)" both give no lines at all.
    EXPECT_EQ(commentLines("first|second||third"), (Lines{"first", "second", "", "third"}));
    EXPECT_EQ(commentLines("a b | c"), (Lines{"a b ", " c"}));
    EXPECT_EQ(commentLines("trailing|"), (Lines{"trailing", ""}));
    EXPECT_EQ(commentLines(""), Lines{});
    EXPECT_EQ(commentLines("(null)"), Lines{});
}

TEST(JobSummaryTest, ResultKeys) {
    struct Case {
        const char* result;
        std::string_view list;
        std::string_view summary;
    };
    // Lower-case "s" gets no list key but the same summary key as "S"; an empty result and any
    // unknown letter share one summary key and have no list key.
    for (const Case& c :
         {Case{"S", "Archive.lvBWRReportResultOK", "Query.stResultOK"},
          Case{"s", "", "Query.stResultOK"},
          Case{"F", "Archive.lvBWRReportResultFailed", "Query.stResultFail"},
          Case{"", "", "Uqery.stResultEmpty"}, Case{"X", "", "Uqery.stResultEmpty"}}) {
        EXPECT_EQ(listResultKey(c.result), c.list) << c.result;
        EXPECT_EQ(summaryResultKey(c.result), c.summary) << c.result;
    }
}

TEST(JobSummaryTest, SizesInKilobytesRoundUpAndGroup) {
    EXPECT_EQ(kilobytesText(0), "0  KB");
    EXPECT_EQ(kilobytesText(1), "1  KB");
    EXPECT_EQ(kilobytesText(1024), "1  KB");
    // 1,048,577 bytes is 1,024 KB and one byte; the spare byte rounds the count up to 1,025, and
    // the number is grouped in thousands with two blanks before KB.
    EXPECT_EQ(kilobytesText(1'048'577), "1,025  KB");
    // 5,000,000,000,000 / 1024 is exactly 4,882,812,500, a count well past 32 bits, so no rounding
    // is involved.
    EXPECT_EQ(kilobytesText(5'000'000'000'000ULL), "4,882,812,500  KB");
}

TEST(JobSummaryTest, DiscTitleNamesTheDiscOfTheJob) {
    // The disc number is padded to at least three digits, and a wider number such as 1234 is kept
    // whole.
    EXPECT_EQ(discTitle("20240131235959-Tax", 3), "20240131235959-Tax-003");
    EXPECT_EQ(discTitle("J", 1234), "J-1234");
}

TEST(JobSummaryTest, DiscListLeavesANullSerialEmpty) {
    const auto file = testing::freshFolder("db") / "job.db";
    // The second disc is stored with the text "(null)" as its serial, which readDiscList must turn
    // into an empty serial.
    testing::writeJobDatabase(
        file, testing::JobRow{}, {},
        {{"20240131235959-Tax-001", "LS-001"}, {"20240131235959-Tax-002", "(null)"}});

    const auto discs = readDiscList(file);

    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].title, "20240131235959-Tax-001");
    EXPECT_EQ(discs[0].serial, "LS-001");
    EXPECT_EQ(discs[1].serial, "");
    // A database file that does not exist yields an empty list.
    EXPECT_TRUE(readDiscList(file.parent_path() / "missing.db").empty());
}

}  // namespace
}  // namespace lodestack::catalogue
