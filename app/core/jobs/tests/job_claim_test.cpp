/*
 * Tests job claims against real files under the folder named by LODESTACK_HOME. It covers ids that
 * skip taken names, the error for a database folder that cannot be written, and the cleanup of
 * jobs whose process died. A killed job is played by a forked child that calls _exit, so its
 * folders and claims stay as a crash would leave them.
 */
#include "app/core/jobs/job_claim.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace lodestack::corvath {
namespace {

namespace stdfs = std::filesystem;

stdfs::path home() {
    return std::getenv("LODESTACK_HOME");
}
stdfs::path databases() {
    return home() / "Database";
}
stdfs::path temp() {
    return home() / "Temp";
}

// Writing a table makes a database non-empty, which is how these tests tell a used database from a
// fresh claim.
void execute(const stdfs::path& database, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string jobResult(const stdfs::path& database) {
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Stays "?" when the database or its JobInfo row cannot be read; becomes "" when Result is
    // NULL.
    std::string result = "?";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT Result FROM JobInfo", -1, &statement, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const auto* text = sqlite3_column_text(statement, 0);
        result = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return result;
}

// `job` ends its process with _exit, as a job killed at that point.
void inKilledProcess(const std::function<void()>& job) {
    // _exit in the child skips destructors, so the claimed folders are never released. The parent
    // waits for the child before checking anything.
    const pid_t pid = ::fork();
    if (pid == 0) {
        job();
        ::_exit(1);
    }
    ::waitpid(pid, nullptr, 0);
}

class JobClaim : public ::testing::Test {
protected:
    void SetUp() override { stdfs::create_directories(databases()); }
};

TEST_F(JobClaim, TakenIdGetsTheNextSuffixAndItsOwnFolder) {
    // The base id is already taken by an existing database, so the first claim gets "-2" and the
    // second "-3".
    execute(databases() / "20260101000000-Tax.db", "CREATE TABLE JobInfo (JobID TEXT)");
    auto first = claimArchiveJob(databases(), temp(), "20260101000000-Tax");
    auto second = claimArchiveJob(databases(), temp(), "20260101000000-Tax");
    ASSERT_TRUE(first.ok()) << first.error().message;
    ASSERT_TRUE(second.ok()) << second.error().message;

    EXPECT_EQ(first->jobId, "20260101000000-Tax-2");
    EXPECT_EQ(second->jobId, "20260101000000-Tax-3");
    EXPECT_EQ(first->folder.path(), temp() / "20260101000000-Tax-2");
    // A fresh claim is an empty file, while the base database keeps its table and so has a
    // non-zero size.
    EXPECT_EQ(stdfs::file_size(databases() / "20260101000000-Tax-3.db"), 0u);
    EXPECT_GT(stdfs::file_size(databases() / "20260101000000-Tax.db"), 0u);
}

TEST_F(JobClaim, UnusableDatabaseFolderIsAnErrorNamingIt) {
    // Creating a file under /proc/self fails, so the error comes before any folder is claimed and
    // the temporary folder stays empty or absent.
    auto claim = claimArchiveJob("/proc/self/Database", temp(), "20260101000000-Tax");
    ASSERT_FALSE(claim.ok());
    EXPECT_NE(claim.error().message.find("/proc/self/Database"), std::string::npos);
    EXPECT_TRUE(!stdfs::exists(temp()) || stdfs::is_empty(temp()));
}

// Killed after planning: its row is there without a result. Killed while planning:
// its database is still the empty claim. A job that ended keeps its result.
TEST_F(JobClaim, DeadJobsAreRecordedFailedOrTheirEmptyClaimRemoved) {
    const auto planned = databases() / "20260101000000-Planned.db";
    const auto planning = databases() / "20260101000000-Planning.db";
    inKilledProcess([] {
        auto claim = claimArchiveJob(databases(), temp(), "20260101000000-Planned");
        execute(databases() / (claim->jobId + ".db"),
                "CREATE TABLE JobInfo (JobID TEXT, Result TEXT);"
                "INSERT INTO JobInfo VALUES ('20260101000000-Planned', NULL)");
        auto planning = claimArchiveJob(databases(), temp(), "20260101000000-Planning");
        // A folder whose note names a database that is not its own.
        auto stray = fs::JobFolder::claim(temp(), "20260101000000-Stray",
                                          (databases() / "someone-elses.db").string());
        ::_exit(0);  // killed, holding every claim
    });
    execute(databases() / "20260101000000-Done.db",
            "CREATE TABLE JobInfo (JobID TEXT, Result TEXT);"
            "INSERT INTO JobInfo VALUES ('20260101000000-Done', 'S')");
    // This file is empty like an unwritten claim. It must survive because its name does not match
    // the id of the Stray folder whose note names it.
    std::ofstream(databases() / "someone-elses.db").flush();  // empty, as a fresh claim
    // Claimed by this living process, so its folder is not dead and must be kept.
    auto running = claimJobFolder(temp(), "20260101000000-Restore");
    ASSERT_TRUE(running.ok());
    ASSERT_TRUE(stdfs::exists(temp() / "20260101000000-Planned"));

    clearDeadJobs(temp());

    // Planned had a row with a NULL Result, so it becomes "F". Planning was still empty, so it is
    // removed. Done has no folder under Temp and keeps its "S".
    EXPECT_EQ(jobResult(planned), "F");
    EXPECT_FALSE(stdfs::exists(planning));
    EXPECT_EQ(jobResult(databases() / "20260101000000-Done.db"), "S");
    EXPECT_FALSE(stdfs::exists(temp() / "20260101000000-Planned"));
    EXPECT_FALSE(stdfs::exists(temp() / "20260101000000-Planning"));
    EXPECT_TRUE(stdfs::exists(running->path()));
    EXPECT_TRUE(stdfs::exists(databases() / "someone-elses.db")) << "only a job's own database";
    // The Stray folder itself is removed, even though the database its note names is kept.
    EXPECT_FALSE(stdfs::exists(temp() / "20260101000000-Stray"));
}

}  // namespace
}  // namespace lodestack::corvath
