// The real programs: a running traybot finds a running simrobot unit, identifies
// it, answers commands for its robot ID and publishes its end.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "platform/bus/bus.h"
#include "sim/simrobot/unit_process.h"
#include "traybot/tests/report_catcher.h"
#include "traybot/tests/running_traybot.h"

namespace lodestack::traybot {
namespace {

using namespace std::chrono_literals;

// The ID the simulated unit starts with; the status file lookups and the status command all use
// it.
constexpr const char* kRobotId = "20240131235959";

// Checks the condition before each 50 ms sleep and returns false once the limit (20 s by default)
// has passed with the condition still false.
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string statusFileText() {
    return testing::statusFileText(kRobotId);
}

class RunningTraybot : public ::testing::Test {
protected:
    void SetUp() override {
        window = testing::startTraybotWithUnit(kRobotId);
        ASSERT_TRUE(window);
    }
    void TearDown() override {
        // The close is sent only while the window still exists, so a test that already closed
        // traybot sends nothing twice; the unit is stopped either way, and its result is ignored.
        if (bus::findWindow("TRAYBOT:")) {
            closeTraybot();
        }
        (void)simrobot::stopUnit("unit");
    }

    void closeTraybot() {
        testing::ReportCatcher closer("Discovery closer");
        // The close command carries the catcher's handle, and the test then waits on the catcher
        // for two reports.
        bus::send(*window, bus::copyData({"--caller " + closer.handleText() + " --close"}));
        closer.waitFor(2);
    }

    std::optional<bus::Handle> window;
};

TEST_F(RunningTraybot, IdentifiesTheUnitAnswersForItAndMarksItsEnd) {
    // Identification is taken as done once the status file has Online=online as a line of its own;
    // the file's text is printed on failure.
    ASSERT_TRUE(waitUntil([] {
        return statusFileText().find("\nOnline=online\n") != std::string::npos;
    })) << statusFileText();

    testing::ReportCatcher caller("Discovery caller");
    // Asks for the status by robot ID: the first report's second text must be OK and the second
    // report's is the unit's status.
    bus::send(*window, bus::copyData({"--caller " + caller.handleText() + " --autoloader " +
                                      kRobotId + " --status"}));
    const auto reports = caller.waitFor(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].texts.at(1), "OK");
    // The evaluation may have found the unit complete by now.
    EXPECT_THAT(reports[1].texts.at(1), ::testing::AnyOf("INITIAL", "READY"));

    closeTraybot();
    // The window must be gone before the file is read; Online and Application are then a single
    // space, marking the unit's end.
    ASSERT_TRUE(waitUntil([] { return !bus::findWindow("TRAYBOT:"); }));
    const std::string file = statusFileText();
    EXPECT_NE(file.find("\nOnline= \n"), std::string::npos) << file;
    EXPECT_NE(file.find("\nApplication= \n"), std::string::npos) << file;
}

}  // namespace
}  // namespace lodestack::traybot
