// The built programs: the console mode's output, and a running quarryall that a
// path message points at another folder.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/catalogue/tests/catalogue_test_folder.h"
#include "siblings/quarry/tests/quarry_fixture.h"
#include "tests/support/program_run.h"

namespace lodestack::quarry {
namespace {

using test_support::runProgram;

// Runs the built quarryall in console mode over the whole folder. Both PDFs match *.pdf whatever
// their case. Each line holds job name, disc title (job id plus a three-digit disc index), folder,
// name, size and date, separated by tabs, and the Photos hit comes first.
TEST(QuarryConsoleTest, ListsEveryPdfWithItsDiscOneLineEach) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);

    const auto run = runProgram("quarryall", {"--query", "*.pdf", folder.string()});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.console,
              "Photos\t20240202120000-Photos-002\tPics\treport.pdf\t10\t2024-02-01 09:00:00\n"
              "Tax\t20240101120000-Tax-001\thome/ann/Docs\tReport.PDF\t2048\t"
              "2023-12-31 23:00:00\n");
}

// quarryone searches a single database. BIG* matches big.iso.003.end regardless of case, and the
// JSON size keeps the full 5,000,000,000.
TEST(QuarryConsoleTest, JsonCarriesTheSameHits) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);

    const auto run =
        runProgram("quarryone", {"--query", "BIG*", "--json", (folder / "tax.db").string()});

    ASSERT_EQ(run.exitCode, 0);
    const auto hits = QJsonDocument::fromJson(QByteArray::fromStdString(run.console)).array();
    ASSERT_EQ(hits.size(), 1);
    const auto hit = hits[0].toObject();
    EXPECT_EQ(hit["disc"].toString(), "20240101120000-Tax-003");
    EXPECT_EQ(hit["discIndex"].toInteger(), 3);
    EXPECT_EQ(hit["size"].toInteger(), 5'000'000'000LL);
    EXPECT_EQ(hit["folder"].toString(), "home/ann");
    EXPECT_EQ(hit["job"].toString(), "Tax");
}

// Exit code 1 means the search ran and found nothing. Exit code 2 means the command line was
// rejected, here because --to is not a yyyy-mm-dd date.
TEST(QuarryConsoleTest, ExitCodesTellNothingFoundFromAWrongCommandLine) {
    const auto folder = catalogue::testing::freshFolder("db");
    testing::writeTwoJobs(folder);
    EXPECT_EQ(runProgram("quarryall", {"--query", "*.doc", folder.string()}).exitCode, 1);
    EXPECT_EQ(
        runProgram("quarryall", {"--query", "*", "--to", "yesterday", folder.string()}).exitCode,
        2);
}

}  // namespace
}  // namespace lodestack::quarry
