/*
 * Runs JobFolder claims and clearDeadJobFolders in real processes under $LODESTACK_HOME/Temp.
 * Children made with fork end in _exit, so any JobFolder they hold is never destroyed: its folder
 * stays behind and its lock ends with the process, as after a crash. The tests cover a held name,
 * dead, live and foreign folders, planted FIFOs and links, an unusable root, and racing claimers.
 */
#include "platform/fs/job_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>

namespace lodestack::fs {
namespace {

std::filesystem::path tempRoot() {
    // Expects LODESTACK_HOME to be set in the test environment.
    return std::filesystem::path(std::getenv("LODESTACK_HOME")) / "Temp";
}

JobFolder claimed(const std::string& id, const std::string& note = {}) {
    auto folder = JobFolder::claim(tempRoot(), id, note);
    EXPECT_TRUE(folder.ok()) << folder.error().message;
    EXPECT_TRUE(folder->has_value());
    // Moves the held folder out, so the caller's JobFolder owns the lock and removes the folder
    // when it is destroyed.
    return std::move(**folder);
}

// Runs `child` in a process of its own; it ends with _exit, without any cleanup, as a
// killed one. Returns its exit status.
int inDyingProcess(const std::function<void()>& child) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        child();
        ::_exit(2);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that returns from `child` exits with 2 and one ended by a signal gives -1; neither
    // counts as success for the callers.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(JobFolder, NameIsHeldUntilTheJobEndsAndTheFolderGoesWithIt) {
    std::filesystem::path path;
    {
        JobFolder first = claimed("20260101000000-Job");
        path = first.path();
        EXPECT_EQ(path, tempRoot() / "20260101000000-Job");
        std::ofstream(path / "work.txt") << "x";

        // A second claim of a held name is neither an error nor a folder, and it must leave the
        // holder's work file in place.
        auto second = JobFolder::claim(tempRoot(), "20260101000000-Job", "");
        ASSERT_TRUE(second.ok());
        EXPECT_FALSE(second->has_value());
        EXPECT_TRUE(std::filesystem::exists(path / "work.txt"));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    // Once the first JobFolder is destroyed, the name is free and the same path can be claimed
    // again.
    EXPECT_TRUE(claimed("20260101000000-Job").path() == path);
}

TEST(JobFolder, FoldersOfDeadJobsAreClearedAndNamedLiveAndForeignOnesStay) {
    // The child exits with 0 only if its claim succeeded; _exit skips the JobFolder destructor, so
    // the folder and its segment file stay behind with no lock holder.
    ASSERT_EQ(inDyingProcess([] {
                  auto folder = JobFolder::claim(tempRoot(), "dead-job", "/data/Database/dead.db");
                  std::ofstream((*folder)->path() / "segment.001") << "pieces";
                  ::_exit(folder && folder->has_value() ? 0 : 1);  // killed, holding the folder
              }),
              0);
    JobFolder live = claimed("live-job", "/data/Database/live.db");
    // A folder with no lock file stands for another program's folder in a shared root.
    std::filesystem::create_directories(tempRoot() / "someone-elses");

    const auto dead = clearDeadJobFolders(tempRoot());

    ASSERT_EQ(dead.size(), 1u);
    EXPECT_EQ(dead[0].id, "dead-job");
    EXPECT_EQ(dead[0].note, "/data/Database/dead.db");
    EXPECT_FALSE(std::filesystem::exists(tempRoot() / "dead-job"));
    EXPECT_TRUE(std::filesystem::exists(live.path()));
    EXPECT_TRUE(std::filesystem::exists(tempRoot() / "someone-elses"));
    // A second sweep finds nothing, so the dead folder is gone and the live one was not taken.
    EXPECT_TRUE(clearDeadJobFolders(tempRoot()).empty());
}

// Planted at a lock file's name: a FIFO would hold every later start, a link would
// lend another file's lock. Neither makes a job folder.
TEST(JobFolder, AFifoOrALinkAtTheLockNameIsNoJobFolder) {
    const auto fifoFolder = tempRoot() / "fifo";
    const auto linkFolder = tempRoot() / "link";
    std::filesystem::create_directories(fifoFolder);
    std::filesystem::create_directories(linkFolder);
    ASSERT_EQ(::mkfifo((fifoFolder / ".lodestack-job").c_str(), 0600), 0);
    std::ofstream(tempRoot() / "elsewhere") << "/data/Database/x.db";
    std::filesystem::create_symlink(tempRoot() / "elsewhere", linkFolder / ".lodestack-job");

    EXPECT_TRUE(clearDeadJobFolders(tempRoot()).empty());
    EXPECT_TRUE(std::filesystem::exists(fifoFolder));
    EXPECT_TRUE(std::filesystem::exists(linkFolder));
}

TEST(JobFolder, UnusableRootIsAnError) {
    // Folders cannot be created under /proc, so create_directories fails, and the error must name
    // the root.
    auto folder = JobFolder::claim("/proc/self/no-such-place", "job", "");
    ASSERT_FALSE(folder.ok());
    EXPECT_NE(folder.error().message.find("/proc/self/no-such-place"), std::string::npos);
}

// Processes that start together, each clearing dead folders and claiming the same
// name: exactly one holds it, whatever the order.
TEST(JobFolder, OneOfManyProcessesClaimingAtOnceWins) {
    constexpr int kRounds = 20;
    constexpr int kProcesses = 4;
    for (int round = 0; round < kRounds; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < kProcesses; ++i) {
            const pid_t pid = ::fork();
            // Each child closes its own write end and blocks on the pipe; once the parent closes
            // the last write end, every read ends at once.
            if (pid == 0) {
                char go;
                ::close(pipeFds[1]);
                (void)::read(pipeFds[0], &go, 1);  // all start at once
                clearDeadJobFolders(tempRoot());
                auto folder = JobFolder::claim(tempRoot(), "same-" + std::to_string(round), "");
                // Exits with 1 for a won claim, 0 for a refused one and 2 for an error, so the sum
                // of exit codes counts the winners.
                const int won = folder && folder->has_value() ? 1 : folder ? 0 : 2;
                ::usleep(20000);  // holds the name while the others try
                ::_exit(won);
            }
            children.push_back(pid);
        }
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        int winners = 0;
        for (pid_t pid : children) {
            int status = 0;
            ::waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_NE(WEXITSTATUS(status), 2) << "a claim failed";
            winners += WEXITSTATUS(status);
        }
        EXPECT_EQ(winners, 1) << "round " << round;
    }
}

}  // namespace
}  // namespace lodestack::fs
