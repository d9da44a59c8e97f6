#include "platform/posix/thread_set.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace lodestack::posix {
namespace {

using namespace std::chrono_literals;

TEST(JoiningThreadSet, CloseWaitsForEveryThreadAndRefusesNewOnes) {
    std::atomic<int> finished = 0;
    JoiningThreadSet threads;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(threads.start([&] {
            std::this_thread::sleep_for(10ms);
            ++finished;
        }));
    }
    threads.close();
    EXPECT_EQ(finished, 8);
    EXPECT_FALSE(threads.start([&] { ++finished; }));
    EXPECT_EQ(finished, 8);
}

// A task that starts another (a check that pairs, a worker that hands on) must not
// leave a thread behind when the owner waits.
TEST(JoiningThreadSet, JoinAllAlsoWaitsForThreadsStartedMeanwhile) {
    std::atomic<bool> innerDone = false;
    JoiningThreadSet threads;
    threads.start([&] {
        std::this_thread::sleep_for(20ms);
        threads.start([&] {
            std::this_thread::sleep_for(20ms);
            innerDone = true;
        });
    });
    threads.joinAll();
    EXPECT_TRUE(innerDone);
    EXPECT_TRUE(threads.start([] {}));  // still open after a wait
}

// A thread that starts another while the owner closes is refused, not deadlocked.
TEST(JoiningThreadSet, StartFromAThreadDuringCloseIsRefused) {
    std::atomic<bool> secondStarted = true;
    JoiningThreadSet threads;
    threads.start([&] {
        std::this_thread::sleep_for(50ms);
        secondStarted = threads.start([] {});
    });
    threads.close();
    EXPECT_FALSE(secondStarted);
}

}  // namespace
}  // namespace lodestack::posix
