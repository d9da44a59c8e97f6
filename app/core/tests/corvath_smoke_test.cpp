// Starts the real program on the offscreen platform, as on a fresh machine, and
// closes it through its endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "platform/bus/bus.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"
#include "tests/support/report_window.h"

namespace lodestack::corvath {
namespace {

// Polls every 50 ms until the condition holds, returning false once the limit has passed; the
// condition is tested before the deadline, so even a zero limit gets one check.
template <class Condition>
bool waitFor(Condition condition, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// Reads the file as raw bytes; a file that cannot be opened gives an empty string, so a poll for a
// log line just keeps waiting.
std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A started corvath and what became of it.
struct Started {
    // Atomic because the exit callback writes these while the test thread polls them.
    std::atomic<bool> ended{false};
    // -100 stands for "no exit reported yet"; a signal-ended child is recorded as -200, so neither
    // can be mistaken for a real exit code.
    std::atomic<int> exitCode{-100};
    bool launched = false;
};

void startCorvath(Started& run) {
    // The last argument 0 keeps any platform already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display on build machines
    const auto program = std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "corvath";
    auto started = launch::launch(program, "", true, [&run](const launch::ChildExit& exit) {
        run.exitCode = exit.signaled ? -200 : exit.exitCode;
        run.ended = true;
    });
    // Records only that the process started; how it ended arrives later through the exit callback.
    run.launched = started.ok();
}

std::optional<bus::Handle> waitForMainWindow(const Started& run) {
    std::optional<bus::Handle> window;
    // The assignment keeps the last lookup; the wait also stops early if the program ended, so a
    // crash fails at once instead of after 30 seconds.
    waitFor([&] { return (window = bus::findWindow("Lodestack")).has_value() || run.ended; },
            std::chrono::seconds(30));
    return window;
}

void closeAndWait(bus::Handle window, const Started& run) {
    bus::send(window, bus::Message{bus::Kind::Close, 0, 0, {}});
    EXPECT_TRUE(waitFor([&] { return run.ended.load(); }, std::chrono::seconds(20)));
    // Without this the service would outlive the test and could disturb the next start.
    test_support::closeRunningTraybot();  // corvath starts it as a lasting service
}

TEST(CorvathSmoke, StartsOnAFreshMachineKeepsItsLogAndClosesOnRequest) {
    const auto data = fs::dataFolder();
    Started run;
    startCorvath(run);
    ASSERT_TRUE(run.launched);
    const auto window = waitForMainWindow(run);
    ASSERT_TRUE(window.has_value()) << "corvath ended with " << run.exitCode;
    // The data folder is the real per-user one, so the log and the Temp and Database folders
    // checked below are those the program itself made.
    const auto log = data / "Log" / "log.txt";
    EXPECT_TRUE(
        waitFor([&] { return readAll(log).find("Program is launched.") != std::string::npos; },
                std::chrono::seconds(10)));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Temp"));
    EXPECT_TRUE(std::filesystem::is_directory(data / "Database"));

    closeAndWait(*window, run);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(readAll(log).find("Program is closed."), std::string::npos);
}

// A second start would empty the temporary folder under the first one's job.
TEST(CorvathSmoke, ASecondStartHandsOverToTheFirstAndLeavesItsFilesAlone) {
    Started first;
    startCorvath(first);
    ASSERT_TRUE(first.launched);
    const auto window = waitForMainWindow(first);
    ASSERT_TRUE(window.has_value()) << "corvath ended with " << first.exitCode;
    const auto log = fs::dataFolder() / "Log" / "log.txt";
    ASSERT_TRUE(
        waitFor([&] { return readAll(log).find("Program is launched.") != std::string::npos; },
                std::chrono::seconds(10)));
    // Placed only after the first instance logged its start, so that only the second start could
    // remove it.
    const auto discList = fs::dataFolder() / "Temp" / "20261213093000-Job001.txt";
    std::ofstream(discList) << "a running job's disc list";

    Started second;
    startCorvath(second);
    ASSERT_TRUE(second.launched);
    // The second start must end by itself with 0 while the first keeps running under the same
    // window.
    ASSERT_TRUE(waitFor([&] { return second.ended.load(); }, std::chrono::seconds(20)));
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(discList));
    EXPECT_EQ(bus::findWindow("Lodestack"), window);
    EXPECT_FALSE(first.ended);
    closeAndWait(*window, first);
}

// Two starts at the same moment: the start lock lets exactly one of them run.
TEST(CorvathSmoke, TwoSimultaneousStartsLeaveOneRunning) {
    Started one;
    Started two;
    startCorvath(one);
    startCorvath(two);
    ASSERT_TRUE(one.launched && two.launched);
    // Whichever process ends first is taken as the one that handed over, and the other must own
    // the window.
    ASSERT_TRUE(waitFor([&] { return one.ended || two.ended; }, std::chrono::seconds(30)));
    const Started& runner = one.ended ? two : one;
    const Started& handedOver = one.ended ? one : two;
    EXPECT_EQ(handedOver.exitCode, 0);
    const auto window = waitForMainWindow(runner);
    ASSERT_TRUE(window.has_value());
    EXPECT_FALSE(runner.ended);
    closeAndWait(*window, runner);
}

}  // namespace
}  // namespace lodestack::corvath
