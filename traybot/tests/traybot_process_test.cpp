// The real program: one running instance, later starts forwarding their command
// lines, answers over the bus, and the end on --close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/fs/file_io.h"
#include "platform/ini/ini.h"
#include "traybot/tests/report_catcher.h"

namespace lodestack::traybot {
namespace {

using namespace std::chrono_literals;
using testing::CaughtReport;
using testing::ReportCatcher;

// The program path and the data folder both come from environment variables that the test run must
// set.
std::filesystem::path programPath() {
    return std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "traybot";
}

std::filesystem::path dataFolder() {
    return std::getenv("LODESTACK_HOME");
}

// Runs the real program as a child process. The destructor kills and reaps it unless an exit was
// already seen, so a failing test does not leave an instance holding the traybot window.
class Traybot {
public:
    explicit Traybot(const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv{programPath().string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        m_pid = fork();
        if (m_pid == 0) {
            // The char pointers point into the child's copy of argv, which lives until execv
            // replaces the process.
            std::vector<char*> raw;
            for (auto& argument : argv) {
                raw.push_back(argument.data());
            }
            raw.push_back(nullptr);
            // Overwrite flag 0 keeps a platform the environment already chose.
            setenv("QT_QPA_PLATFORM", "offscreen", 0);  // no display here
            execv(raw[0], raw.data());
            // execv only returns on failure; _exit ends the child without running the parent's
            // destructors or atexit handlers.
            _exit(127);
        }
    }
    ~Traybot() {
        if (!m_exitCode) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // Polls without blocking every 20 ms. A normal exit gives its status, a signal gives 128 plus
    // the signal number, and once recorded the code is returned on every later call.
    std::optional<int> waitForExit(std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!m_exitCode && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            } else {
                std::this_thread::sleep_for(20ms);
            }
        }
        return m_exitCode;
    }

private:
    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
};

std::optional<bus::Handle> waitForWindow(std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto found = bus::findWindow("TRAYBOT:")) {
            return found;
        }
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

// Expected reports carry the echo first and the result second; the tag defaults to 0, as for a
// forwarded command line.
CaughtReport report(std::string echo, std::string result, std::uint64_t tag = 0) {
    return CaughtReport{tag, {std::move(echo), std::move(result)}};
}

MATCHER_P(IsReport, expected, "") {
    return arg.tag == expected.tag && arg.texts == expected.texts;
}

// A second start with arguments hands its line to the running instance and exits 0. The caller
// title contains a space, so the echo quotes it. The running instance answers with error 032 and
// goes on.
TEST(TraybotProgram, LaterStartForwardsItsCommandLineAndEnds) {
    Traybot running;
    ASSERT_TRUE(waitForWindow());
    ReportCatcher caller("Archive caller");

    Traybot second({"--caller", "Archive caller", "--autoloader", "20240101000000", "--status"});
    EXPECT_EQ(second.waitForExit(), 0);

    const auto reports = caller.waitFor(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_THAT(
        reports[0],
        IsReport(report("TRAYBOT --caller \"Archive caller\" --autoloader 20240101000000 --status",
                        "ERROR 032: Autoloader(20240101000000) not exist")));
    EXPECT_FALSE(running.waitForExit(0ms)) << "the running instance goes on";
}

// The command is sent directly with tag 77 and the caller as handle text. Both answers, "OK" and
// then "DONE", carry that tag, after which the program exits 0 and its window is gone.
TEST(TraybotProgram, CloseIsAnsweredDoneAndEndsTheProgram) {
    Traybot running;
    const auto window = waitForWindow();
    ASSERT_TRUE(window);
    ReportCatcher caller("Close caller");
    const std::string command = "TRAYBOT --caller " + caller.handleText() + " --close";

    EXPECT_EQ(bus::send(*window, bus::copyData({command}, 77)), 1);

    const std::string echo = "TRAYBOT --caller " + caller.handleText() + " --close";
    EXPECT_THAT(caller.waitFor(2), ::testing::ElementsAre(IsReport(report(echo, "OK", 77)),
                                                          IsReport(report(echo, "DONE", 77))));
    EXPECT_EQ(running.waitForExit(), 0);
    EXPECT_FALSE(bus::findWindow("TRAYBOT:"));
}

// The first instance is started with --close but does not act on it: it keeps running and still
// answers a later message.
TEST(TraybotProgram, FirstStartExecutesNothingOfItsOwnArguments) {
    ReportCatcher caller("First caller");
    Traybot running({"--caller", caller.handleText(), "--close"});
    const auto window = waitForWindow();
    ASSERT_TRUE(window);

    bus::send(*window,
              bus::copyData({"--caller " + caller.handleText() + " --autoloader 1 --status"}));

    const auto reports = caller.waitFor(1);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].texts.at(1), "ERROR 032: Autoloader(1) not exist");
    EXPECT_FALSE(running.waitForExit(0ms));
}

TEST(TraybotProgram, RegistersItsPathAndWritesThePlatformBlockToTheLog) {
    Traybot running;
    const auto window = waitForWindow();
    ASSERT_TRUE(window);
    // Messages are handled once start-up is over, the platform block included.
    ASSERT_EQ(bus::send(*window, bus::copyData({""})), 1);
    // The "@" key of section TRAYBOT in TRAYBOT.reg must hold the program's canonical path.
    EXPECT_EQ(ini::find(dataFolder() / "TRAYBOT.reg", "TRAYBOT", "@"),
              std::optional<std::string>(std::filesystem::canonical(programPath()).string()));
    EXPECT_TRUE(std::filesystem::is_directory(dataFolder() / "Report"));
    std::size_t logLines = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dataFolder() / "Log")) {
        const auto bytes = fs::readFileBytes(entry.path());
        ASSERT_TRUE(bytes);
        logLines += std::count(bytes->begin(), bytes->end(), '\n');
    }
    // Lines are counted across every file in the Log folder, since the date of the log file is not
    // fixed.
    EXPECT_GE(logLines, 9u);
}

// Two instances start together. Within three seconds exactly one of them must have exited, and
// with code 0.
TEST(TraybotProgram, TwoStartsAtOnceLeaveOneInstance) {
    ReportCatcher caller("Race caller");
    Traybot first;
    Traybot second({"--caller", "Race caller", "--autoloader", "1", "--status"});
    ASSERT_TRUE(waitForWindow());
    // Either the second start forwarded its line, or it runs and the first forwarded an empty one.
    const auto firstExit = first.waitForExit(3s);
    const auto secondExit = second.waitForExit(3s);
    // Comparing the two has_value() results with != acts as an exclusive or.
    EXPECT_TRUE(firstExit.has_value() != secondExit.has_value());
    // Picks whichever exit code was seen; -1 only when neither was, a case the check above already
    // fails.
    EXPECT_EQ(firstExit.value_or(secondExit.value_or(-1)), 0);
}

}  // namespace
}  // namespace lodestack::traybot
