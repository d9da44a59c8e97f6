/*
 * Checks the file search against two job databases written by the quarry fixture, and checks the
 * console request parser. One parameterized case per filter runs searchFolder over the folder and
 * compares disc title and name pairs in the order returned. Another test searches a single
 * database file and checks the fields carried on a hit.
 */
#include "siblings/quarry/search/file_search.h"

#include <gtest/gtest.h>

#include "app/catalogue/tests/catalogue_test_folder.h"
#include "siblings/quarry/search/console_search.h"
#include "siblings/quarry/tests/quarry_fixture.h"

namespace lodestack::quarry {
namespace {

using Found = std::vector<std::string>;

// The case name becomes the test name suffix through the lambda at the end of the instantiation.
struct SearchCase {
    const char* name;
    SearchQuery query;
    Found expected;  // disc title / file name
};

Found titlesAndNames(const std::vector<SearchHit>& hits) {
    Found found;
    for (const auto& hit : hits) {
        found.push_back(hit.discTitle + "/" + hit.name);
    }
    return found;
}

SearchQuery mask(const char* text) {
    SearchQuery query;
    query.nameMask = text;
    return query;
}

SearchQuery sizes(std::optional<std::uint64_t> min, std::optional<std::uint64_t> max) {
    SearchQuery query;
    query.minSize = min;
    query.maxSize = max;
    return query;
}

SearchQuery dates(std::optional<std::string> from, std::optional<std::string> to) {
    SearchQuery query;
    query.fromDate = std::move(from);
    query.toDate = std::move(to);
    return query;
}

class FileSearchTest : public ::testing::TestWithParam<SearchCase> {};

// Every case also requires both fixture jobs to be searched without errors, so a filter cannot
// pass by hiding a failed database.
TEST_P(FileSearchTest, FindsExactlyTheMatchingFilesNewestJobFirst) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);

    const auto search = searchFolder(folder, GetParam().query);

    EXPECT_EQ(titlesAndNames(search.hits), GetParam().expected);
    EXPECT_EQ(search.jobsSearched, 2u);
    EXPECT_TRUE(search.errors.empty());
}

// Expected lists follow the result order: the Photos job comes before Tax, and within a job files
// keep row order. *.pdf also finds Report.PDF, and ? matches exactly one character. The size range
// 10..100 and the date range 2023-06-01..2023-12-31 include both of their bounds.
INSTANTIATE_TEST_SUITE_P(
    Queries, FileSearchTest,
    ::testing::Values(
        SearchCase{"PdfWithoutRegardToCase",
                   mask("*.pdf"),
                   {"20240202120000-Photos-002/report.pdf", "20240101120000-Tax-001/Report.PDF"}},
        SearchCase{"QuestionMarkIsOneCharacter",
                   mask("a?.TXT"),
                   {"20240101120000-Tax-001/a1.txt", "20240101120000-Tax-001/ab.txt"}},
        SearchCase{"FileOnDiscThree", mask("big*"), {"20240101120000-Tax-003/big.iso.003.end"}},
        SearchCase{
            "AtLeastOneMegabyte",
            sizes(1'048'576, std::nullopt),
            {"20240202120000-Photos-001/IMG_0001.JPG", "20240101120000-Tax-003/big.iso.003.end"}},
        SearchCase{"SizeRangeInclusive",
                   sizes(10, 100),
                   {"20240202120000-Photos-002/report.pdf", "20240101120000-Tax-001/notes.txt"}},
        SearchCase{
            "FromADate",
            dates("2024-01-01", std::nullopt),
            {"20240202120000-Photos-001/IMG_0001.JPG", "20240202120000-Photos-002/report.pdf",
             "20240101120000-Tax-003/big.iso.003.end"}},
        SearchCase{"DateRangeIncludesBothDays",
                   dates("2023-06-01", "2023-12-31"),
                   {"20240101120000-Tax-001/Report.PDF", "20240101120000-Tax-001/notes.txt"}},
        SearchCase{"NothingMatches", mask("*.doc"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileSearchOneJobTest, SearchesOneDatabaseAndCarriesTheJob) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);

    // Passing the database file instead of the folder limits the search to the Tax job, so only
    // its one PDF is found.
    const auto search = searchFolder(folder / "tax.db", mask("*.pdf"));

    ASSERT_EQ(search.hits.size(), 1u);
    const auto& hit = search.hits.front();
    EXPECT_EQ(hit.jobName, "Tax");
    EXPECT_EQ(hit.folder, "home/ann/Docs");
    EXPECT_EQ(hit.size, 2048u);
    // The hit carries the full stored date and time, not just the day used for filtering.
    EXPECT_EQ(hit.date, "2023-12-31 23:00:00");
    EXPECT_EQ(hit.database, folder / "tax.db");
}

TEST(ConsoleRequestTest, ParsesFiltersAndRefusesWhatItDoesNotUnderstand) {
    // 2K and 1G are expected as 2048 and 1073741824, the 1024-based units.
    const auto request = parseConsoleRequest({"--query", "*.pdf", "--min-size", "2K", "--max-size",
                                              "1G", "--from", "2024-01-01", "--json", "/srv/db"});
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(request->query.nameMask, "*.pdf");
    EXPECT_EQ(request->query.minSize, 2048u);
    EXPECT_EQ(request->query.maxSize, 1073741824u);
    EXPECT_EQ(request->query.fromDate, "2024-01-01");
    EXPECT_FALSE(request->query.toDate);
    EXPECT_TRUE(request->json);
    EXPECT_EQ(request->location, "/srv/db");

    // Each rejected command line breaks one rule: no location, no query, a missing value, a bad
    // size unit, month 13, a wrong date format, an unknown option, and two locations.
    for (const auto& wrong :
         std::vector<std::vector<std::string>>{{"--query", "*"},
                                               {"/srv/db"},
                                               {"--query"},
                                               {"--query", "*", "--min-size", "12X", "/srv/db"},
                                               {"--query", "*", "--from", "2024-13-01", "/srv/db"},
                                               {"--query", "*", "--to", "01.02.2024", "/srv/db"},
                                               {"--query", "*", "--bogus", "/srv/db"},
                                               {"--query", "*", "/a", "/b"}}) {
        EXPECT_FALSE(parseConsoleRequest(wrong)) << ::testing::PrintToString(wrong);
    }
}

}  // namespace
}  // namespace lodestack::quarry
