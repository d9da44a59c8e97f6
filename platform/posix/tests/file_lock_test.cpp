/*
 * Tests the lock within one process. Each acquire opens the file anew, and flock conflicts between
 * separate opens of one file, so a second acquire here is refused as another process's would be.
 */
#include "platform/posix/file_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

namespace lodestack::posix {
namespace {

std::filesystem::path lockFile() {
    return std::filesystem::path(std::getenv("LODESTACK_HOME")) / "test.lock";
}

TEST(FileLock, SecondHolderIsRefusedUntilTheFirstEnds) {
    // Held in an optional so reset() can destroy the FileLock; that closes its descriptor and with
    // it the lock.
    std::optional<Result<FileLock>> first = FileLock::acquire(lockFile(), FileLock::Wait::Never);
    ASSERT_TRUE(first->ok()) << first->error().message;

    auto second = FileLock::acquire(lockFile(), FileLock::Wait::Never);
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, EWOULDBLOCK);
    EXPECT_NE(second.error().message.find(lockFile().string()), std::string::npos);

    first.reset();
    EXPECT_TRUE(FileLock::acquire(lockFile(), FileLock::Wait::Never));
}

TEST(FileLock, WaitingHolderGetsTheLockWhenItIsReleased) {
    std::optional<Result<FileLock>> first = FileLock::acquire(lockFile(), FileLock::Wait::Never);
    ASSERT_TRUE(first->ok());
    std::atomic<bool> acquired = false;
    std::thread waiter([&] {
        auto lock = FileLock::acquire(lockFile(), FileLock::Wait::UntilFree);
        acquired = lock.ok();
    });
    // The pause lets the waiter reach its blocking flock, so the check shows it got nothing while
    // the first lock was held.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired);
    first.reset();
    waiter.join();
    EXPECT_TRUE(acquired);
}

TEST(FileLock, MissingFolderNamesTheLockFile) {
    // open with O_CREAT makes the file but no folder, so a missing parent fails with ENOENT.
    const auto file = lockFile().parent_path() / "missing" / "x.lock";
    auto lock = FileLock::acquire(file, FileLock::Wait::Never);
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error().code, ENOENT);
    EXPECT_NE(lock.error().message.find(file.string()), std::string::npos);
}

}  // namespace
}  // namespace lodestack::posix
