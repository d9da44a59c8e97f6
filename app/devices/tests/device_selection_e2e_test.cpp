// The real programs: corvath's device selection starts traybot, which finds a
// simulated one-drive autoloader; the unit shows in the autoloader list beside a
// plain virtual drive, its initialise sequence runs to its end against the
// simulator, and the plain drive's tray moves from the window's buttons.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <sstream>

#include "app/core/language/language.h"
#include "app/core/tools/process_tool_launcher.h"
#include "app/devices/device_selection.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/simrobot_commands.h"
#include "sim/simrobot/unit_process.h"
#include "tests/support/report_window.h"

namespace lodestack::corvath {
namespace {

using namespace std::chrono_literals;
using simdev::VirtualDrive;

constexpr const char* kRobotId = "20240131235959";
constexpr const char* kModel = "Carrow DiscTower 945";

// Passes every start on to the real launcher and keeps the parameters.
class RecordingLauncher : public ToolLauncher {
public:
    // Each start's parameter string is kept in order; an empty string is traybot started without a
    // command.
    explicit RecordingLauncher(ToolLauncher& real) : m_real(real) {}
    Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit) override {
        sent.emplace_back(parameters);
        return m_real.start(tool, parameters, std::move(onExit));
    }
    std::vector<std::string> sent;

private:
    ToolLauncher& m_real;
};

// False also when the virtual drive's state cannot be loaded.
bool trayOpen(const std::string& name) {
    const auto state = VirtualDrive::open(name)->load();
    return state && state->trayOpen;
}

class DeviceSelectionWithTraybot : public ::testing::Test {
protected:
    void SetUp() override {
        // One stream collects both outputs, so a failed create shows them in the assertion
        // message.
        std::ostringstream out;
        ASSERT_EQ(simrobot::run({"create", "unit", "--product", "0x0945", "--robot-id", kRobotId,
                                 "--description", kModel},
                                out, out),
                  simrobot::kExitOk)
            << out.str();
        ASSERT_TRUE(simrobot::startUnit("unit"));
        // The plain drive whose tray the window's buttons move later.
        ASSERT_TRUE(VirtualDrive::create("desk", "Lodestack", "Desk Writer"));
        language.load();
    }

    void TearDown() override {
        // Closes the traybot the selection started and stops the simulated unit; the stop result
        // is ignored.
        test_support::closeRunningTraybot();
        (void)simrobot::stopUnit("unit");
    }

    Language language{fs::programFolder()};
    ProcessToolLauncher processes{fs::programFolder()};
    RecordingLauncher launcher{processes};
};

TEST_F(DeviceSelectionWithTraybot, OffersTheUnitAndInitialisesItAgainstTheSimulator) {
    DeviceSelection selection({fs::programFolder(), fs::dataFolder(), language, launcher},
                              drives::makeDriveOps(), drives::makeDriveOps());
    // Construction launched traybot exactly once, with no command.
    ASSERT_EQ(launcher.sent, std::vector<std::string>{""}) << "traybot started as a service";
    auto& window = selection.window();
    window.show();

    auto listed = [&](const DeviceChoiceList& list, const std::string& text) {
        return std::any_of(list.entries.begin(), list.entries.end(),
                           [&](const auto& record) { return displayText(*record) == text; });
    };
    // The autoloader needs at least two watch cycles, since it is taken up only after its drive
    // was found; the wait allows up to 60 s.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return listed(window.state().autoloaders(), kModel) &&
                   listed(window.state().drives(), "sim:desk Lodestack Desk Writer");
        },
        60000));
    window.findChild<QRadioButton*>("cbSelAutoloader")->click();
    // Clicking the radio makes the autoloader entry, selected by default, the chosen device.
    ASSERT_EQ(window.state().chosenDevice()->robotId, kRobotId);

    auto* initial = window.findChild<QPushButton*>("btnInitial");
    ASSERT_TRUE(initial->isEnabled());
    initial->click();
    // Initial comes back only through onEnded, which also follows an ERROR; the sent list then
    // shows whether all three steps ran.
    ASSERT_TRUE(QTest::qWaitFor([&] { return initial->isEnabled(); }, 60000));
    // The parameters expected for each step, built from the window's own handle.
    const std::string caller = "--caller " + bus::formatHandle(*window.handle()) +
                               " --autoloader " + kRobotId + " --action ";
    EXPECT_THAT(launcher.sent,
                ::testing::ElementsAre("", caller + "use", caller + "initial", caller + "release"));
    const auto statusFile = fs::dataFolder() / "Report" / (std::string(kRobotId) + ".ini");
    // The "?" default tells a missing key apart from the empty value left once the unit is
    // released.
    EXPECT_EQ(ini::readString(statusFile, kRobotId, "Application", "?"), "") << "released";

    window.findChild<QRadioButton*>("cbSelCDROM")->click();
    // The tray calls are synchronous, so the drive's state can be checked right after each click.
    window.findChild<QPushButton*>("btnOpenTray")->click();
    EXPECT_TRUE(trayOpen("desk"));
    window.findChild<QPushButton*>("btnCloseTray")->click();
    EXPECT_FALSE(trayOpen("desk"));

    selection.endWatch();
    // With the watch ended its device list is empty.
    EXPECT_TRUE(selection.watch().devices().empty());
}

}  // namespace
}  // namespace lodestack::corvath
