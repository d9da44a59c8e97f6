// TfrmSelectDevice on the offscreen platform, and what start-up creates: the
// window mirrors its rules, moves trays, answers OK and Cancel, and runs the
// initialise sequence on reports that reach its own endpoint.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdlib>
#include <future>

#include "app/core/language/language.h"
#include "app/core/tests/qt_test_helpers.h"
#include "app/devices/device_selection.h"
#include "app/devices/tests/fake_devices.h"
#include "platform/fs/folders.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using testing::FakeDriveOps;
using testing_support::onNextModal;

constexpr const char* kRobotId = "20240131235959";

// Makes records as the watch would hand them over. Whether they appear in a list is up to the
// window's refresh.
DeviceRecord listedLater(bool autoloader, std::string robotId, std::string name,
                         std::string drive) {
    return std::make_shared<TDeviceInfo>(TDeviceInfo{
        autoloader, true, false, false, std::move(robotId), std::move(name), std::move(drive)});
}

class SelectDeviceWindow : public ::testing::Test {
protected:
    // Members are built before the constructor body runs, so the window already exists when these
    // records are added. Its lists are filled when it is shown.
    SelectDeviceWindow() {
        language.load();
        devices.append(listedLater(false, "", "Desk Writer", "sim:desk"));
        devices.append(listedLater(true, kRobotId, "Carrow DiscTower", "sim:unit-d1"));
    }

    template <class Control>
    Control* control(const char* name) {
        // A missing control records a failure but still returns null, so the test calling it then
        // fails on that pointer.
        auto* found = window.findChild<Control*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    std::string sentToTraybot(std::size_t call) const {
        return launcher.calls().at(call).parameters;
    }

    // Answers as traybot does: from another process's side of the bus, while the
    // window's thread goes on handling events.
    void report(const std::string& echo, const std::string& result) {
        // The message is sent from another thread because send waits for an answer. Meanwhile
        // qWaitFor runs this thread's event loop, so the window can receive the message and reply;
        // 1 is the answer the test expects.
        auto answer = std::async(std::launch::async, [&] {
            return bus::send(*window.handle(), bus::copyData({echo, result}));
        });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            5000));
        EXPECT_EQ(answer.get(), 1);
    }

    // Every member the window references is declared before it, so each one exists when the window
    // is constructed.
    Language language{fs::programFolder()};
    DeviceList devices;
    FakeDriveOps trays;
    FakeToolLauncher launcher;
    TfrmSelectDevice window{devices, trays, launcher, language};
};

TEST_F(SelectDeviceWindow, ShowsTheListsWithTheirTextsAndPrefersTheAutoloader) {
    window.show();

    EXPECT_EQ(window.windowTitle(), "Select device");
    EXPECT_EQ(control<QRadioButton>("cbSelAutoloader")->text(), "Autoloader");
    // Alt+O opens the tray, so OK answers Alt+K (and Enter).
    EXPECT_EQ(control<QPushButton>("btnOpenTray")->text(), "&Open tray");
    EXPECT_EQ(control<QPushButton>("btnSDOK")->text(), "O&K");
    // The autoloader radio is selected even though the drive was appended first. Initialise is
    // enabled only while the autoloader radio is selected.
    EXPECT_TRUE(control<QRadioButton>("cbSelAutoloader")->isChecked());
    EXPECT_FALSE(control<QRadioButton>("cbSelCDROM")->isChecked());
    EXPECT_EQ(control<QComboBox>("cbAutoloaderItem")->currentText(), "Carrow DiscTower");
    EXPECT_EQ(control<QComboBox>("cbCDROMItem")->currentText(), "sim:desk Desk Writer");
    EXPECT_TRUE(control<QPushButton>("btnInitial")->isEnabled());

    control<QRadioButton>("cbSelCDROM")->click();
    EXPECT_FALSE(control<QRadioButton>("cbSelAutoloader")->isChecked());
    EXPECT_FALSE(control<QPushButton>("btnInitial")->isEnabled());
}

TEST_F(SelectDeviceWindow, TrayButtonsMoveTheChosenDevicesTrayAndComeBack) {
    window.show();
    // Open tray acts on the autoloader's drive, which is selected at first. Close then acts on the
    // desk drive, and the fake's failure shows no error and leaves the button enabled.
    control<QPushButton>("btnOpenTray")->click();
    control<QRadioButton>("cbSelCDROM")->click();
    control<QPushButton>("btnCloseTray")->click();  // fails, silently

    EXPECT_THAT(trays.trayCalls, ::testing::ElementsAre("open sim:unit-d1", "close sim:desk"));
    EXPECT_TRUE(control<QPushButton>("btnCloseTray")->isEnabled());
}

TEST_F(SelectDeviceWindow, OkTakesTheChosenDeviceAndCancelTakesNone) {
    // onNextModal gives the handler the next modal dialog. selectDevice returns the chosen record
    // after OK, and nullopt after Cancel or the close box.
    onNextModal([](QDialog* dialog) {
        dialog->findChild<QRadioButton*>("cbSelCDROM")->click();
        dialog->findChild<QPushButton*>("btnSDOK")->click();
    });
    const auto chosen = window.selectDevice();
    ASSERT_TRUE(chosen.has_value());
    ASSERT_NE(*chosen, nullptr);
    EXPECT_EQ((*chosen)->drive, "sim:desk");
    EXPECT_FALSE(window.showing());

    onNextModal([](QDialog* dialog) { dialog->close(); });  // the close box cancels
    EXPECT_EQ(window.selectDevice(), std::nullopt);
    onNextModal([](QDialog* dialog) { dialog->findChild<QPushButton*>("btnSDCancel")->click(); });
    EXPECT_EQ(window.selectDevice(), std::nullopt);
}

TEST_F(SelectDeviceWindow, InitialiseAdvancesOnReportsToTheWindowAndStopsAtAnError) {
    window.show();
    // The window needs a handle because the commands name it as the caller and the reports are
    // sent to it.
    ASSERT_TRUE(window.handle());
    control<QPushButton>("btnInitial")->click();
    EXPECT_FALSE(control<QPushButton>("btnInitial")->isEnabled());

    // Prefixing "TRAYBOT " to the sent parameters gives the exact echo the sequence expects.
    const std::string use = "TRAYBOT " + sentToTraybot(0);
    EXPECT_EQ(use, "TRAYBOT --caller " + bus::formatHandle(*window.handle()) + " --autoloader " +
                       kRobotId + " --action use");
    report(use, "OK");
    report(use, "DONE");
    ASSERT_EQ(launcher.calls().size(), 2u);
    EXPECT_THAT(sentToTraybot(1), ::testing::EndsWith("--action initial"));

    report("TRAYBOT " + sentToTraybot(1), "ERROR 001: Motor failure");
    // An error ends the sequence without sending "release", and the initialise button is enabled
    // again.
    EXPECT_EQ(launcher.calls().size(), 2u) << "no release after an error";
    EXPECT_TRUE(control<QPushButton>("btnInitial")->isEnabled());
}

struct StartCase {
    const char* name;
    bool traybotRuns;
    bool traybotInProgramFolder;
    bool launched;
    bool watchAtOnce;
};

class StartOfTheWatch : public ::testing::TestWithParam<StartCase> {};

// A traybot file in the program folder means the tool can be started, and an open endpoint with
// kTraybotTitle means it already runs. A running tool is not launched again; a startable one is
// launched with no command. In both cases the watch waits for the check timer, and without the
// tool it starts at once.
TEST_P(StartOfTheWatch, FollowsWhetherTraybotRunsOrCanBeStarted) {
    const auto& c = GetParam();
    const auto home = fs::dataFolder();
    const auto programFolder = home / "programs";
    std::filesystem::create_directories(programFolder);
    if (c.traybotInProgramFolder) {
        test_support::writeFile(programFolder / "traybot", "");
    }
    std::unique_ptr<bus::Endpoint> traybotWindow;
    if (c.traybotRuns) {
        // The endpoint is held open for the whole test, so the tool looks running during start-up.
        traybotWindow = std::move(bus::Endpoint::open(kTraybotTitle).value());
    }
    Language language(programFolder);
    FakeToolLauncher launcher;
    DeviceSelection selection({programFolder, home, language, launcher},
                              std::make_unique<FakeDriveOps>(), std::make_unique<FakeDriveOps>());

    EXPECT_EQ(launcher.calls().size(), c.launched ? 1u : 0u);
    if (c.launched) {
        EXPECT_EQ(launcher.calls()[0].tool, Tool::Traybot);
        EXPECT_EQ(launcher.calls()[0].parameters, "") << "started without a command";
    }
    EXPECT_EQ(selection.watch().running(), c.watchAtOnce);
    EXPECT_EQ(selection.checkPending(), !c.watchAtOnce);
    EXPECT_TRUE(QTest::qWaitFor([&] { return selection.watch().running(); }, 2000));

    selection.endWatch();
    EXPECT_FALSE(selection.watch().running());
}

// Ending before the check timer fires must cancel the timer. Waiting twice its delay shows the
// watch never starts.
TEST(StartOfTheWatch, ClosingBeforeTheCheckTimerFiresNeverStartsTheWatch) {
    const auto traybotWindow = bus::Endpoint::open(kTraybotTitle);
    ASSERT_TRUE(traybotWindow);
    Language language(fs::programFolder());
    FakeToolLauncher launcher;
    DeviceSelection selection({fs::programFolder(), fs::dataFolder(), language, launcher},
                              std::make_unique<FakeDriveOps>(), std::make_unique<FakeDriveOps>());
    ASSERT_TRUE(selection.checkPending());

    selection.endWatch();
    QTest::qWait(2 * kTraybotStartDelay.count());
    EXPECT_FALSE(selection.watch().running());
}

INSTANTIATE_TEST_SUITE_P(Cases, StartOfTheWatch,
                         ::testing::Values(StartCase{"TraybotRuns", true, true, false, false},
                                           StartCase{"TraybotStarted", false, true, true, false},
                                           StartCase{"NoTraybot", false, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lodestack::corvath
