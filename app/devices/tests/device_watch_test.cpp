// The device watch on status-file fixtures and a fake drive source: which status
// files make an autoloader, how records appear, move and leave, and how the saved
// device names of the screens follow them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstdlib>

#include "app/core/log/log_writer.h"
#include "app/devices/device_thread.h"
#include "app/devices/select_device_state.h"
#include "app/devices/tests/fake_devices.h"
#include "platform/virtual/virtual_drive.h"
#include "tests/support/files.h"

namespace lodestack::corvath {
namespace {

using testing::FakeDriveOps;
using testing::FakeScreen;

// The robot id is used three ways: it names the status file, it names that file's section, and it
// is what a parsed record's robotId is compared against.
constexpr const char* kRobotId = "20240131235959";
constexpr const char* kUnitDrive = "sim:unit-d1";
constexpr const char* kUnitModel = "Carrow DiscTower 945";

// LODESTACK_HOME must be set in the test environment, because the path is built straight from what
// std::getenv returns.
std::filesystem::path statusFolder() {
    return std::filesystem::path(std::getenv("LODESTACK_HOME")) / "Report";
}

// The defaults describe a unit that the watch accepts as an autoloader (the Published case). Each
// StatusCase overrides exactly one field with a designated initializer, so exactly one condition
// is broken.
struct StatusFields {
    std::string writer = "1";
    std::string pid = "0945";
    std::string online = "online";
    std::string drive = kUnitDrive;
    std::string model = kUnitModel;
};

void writeStatusFile(const std::string& robotId, const StatusFields& fields) {
    // The file holds a section named after the robot id and a [Writer] section whose No1 entry
    // names the unit's drive. When drive is empty, No1 is written with no value.
    test_support::writeFile(statusFolder() / (robotId + ".ini"),
                            "[" + robotId + "]\nModel=" + fields.model +
                                "\nOnline=" + fields.online + "\nStatus=READY\nApplication= \n" +
                                "VID=1723\nPID=" + fields.pid + "\nWriter=" + fields.writer +
                                "\nPrinter=0\n[Writer]\nNo1=" + fields.drive +
                                "\nModel1=Virtual DVD\nNo1_Status=ONLINE\n");
}

// The watch reads drives from the fake source and keeps both screens bound to their saved names.
// After each change it calls the refresh hook, which here rebuilds the selection window's state
// from the watch's device list.
class DeviceWatch : public ::testing::Test {
protected:
    DeviceWatch() {
        watch.attachScreen(archive);
        watch.attachScreen(restore);
        // A showing selection window.
        watch.setListsRefresh([this] { window.refresh(watch.devices()); });
    }

    // Turns a choice list into its display texts, so assertions compare strings: "id caption" for
    // a drive, the model for an autoloader.
    std::vector<std::string> entries(const DeviceChoiceList& list) const {
        std::vector<std::string> texts;
        for (const auto& record : list.entries) {
            texts.push_back(displayText(*record));
        }
        return texts;
    }

    // The drive source is declared before the watch, which takes a reference to it. Members are
    // built in declaration order and destroyed in reverse, so the source outlives the watch.
    FakeDriveOps drives;
    TDeviceThread watch{drives};
    FakeScreen archive;
    FakeScreen restore;
    SelectDeviceState window;
};

struct StatusCase {
    const char* name;
    StatusFields fields;
    bool autoloader;
};

class StatusFileRules : public DeviceWatch, public ::testing::WithParamInterface<StatusCase> {};

// Two cycles are needed because a unit's drive is listed as a plain drive first and moves to the
// autoloaders one cycle later. Either way exactly one record exists: the unit, or its drive as a
// plain drive.
TEST_P(StatusFileRules, OnlyAnOnlineOneDriveUnitOf0945BecomesAnAutoloader) {
    writeStatusFile(kRobotId, GetParam().fields);
    drives.plug(kUnitDrive, "Virtual DVD");
    watch.setStatusFolder(statusFolder());
    watch.runCycle();
    watch.runCycle();

    const auto records = watch.devices().snapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->isAutoloader, GetParam().autoloader);
    if (GetParam().autoloader) {
        EXPECT_EQ(records[0]->robotId, kRobotId);
        EXPECT_THAT(entries(window.autoloaders()), ::testing::ElementsAre(kUnitModel));
    } else {
        EXPECT_THAT(entries(window.drives()),
                    ::testing::ElementsAre(std::string(kUnitDrive) + " Virtual DVD"));
        EXPECT_TRUE(window.autoloaders().entries.empty());
    }
}

// The cases change one default each: two drives, another PID, offline, an Online of a single
// space, no drive entry, no model. The last lambda turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(Cases, StatusFileRules,
                         ::testing::Values(StatusCase{"Published", {}, true},
                                           StatusCase{"TwoDrives", {.writer = "2"}, false},
                                           StatusCase{"OtherProduct", {.pid = "0923"}, false},
                                           StatusCase{"Offline", {.online = "offline"}, false},
                                           StatusCase{"TraybotEnded", {.online = " "}, false},
                                           StatusCase{"NoDrive", {.drive = ""}, false},
                                           StatusCase{"NoModel", {.model = ""}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The section is the file name up to its first point, so "x.y.ini" reads [x].
TEST_F(DeviceWatch, StatusSectionIsTheFileNameUpToItsFirstPoint) {
    // Renaming to <id>.backup.ini means the section is found only if it is taken from the name up
    // to the first point. The folder.ini directory must not produce a record either, since exactly
    // one record is expected.
    writeStatusFile(kRobotId, {});
    std::filesystem::rename(statusFolder() / (std::string(kRobotId) + ".ini"),
                            statusFolder() / (std::string(kRobotId) + ".backup.ini"));
    std::filesystem::create_directories(statusFolder() / "folder.ini");
    drives.plug(kUnitDrive, "Virtual DVD");
    watch.setStatusFolder(statusFolder());
    watch.runCycle();
    watch.runCycle();

    const auto records = watch.devices().snapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->robotId, kRobotId);
}

TEST_F(DeviceWatch, AutoloaderMovesFromTheDriveListOneCycleAfterItsDrive) {
    // Two drives are plugged so the test can show that only the unit's drive leaves the drive
    // list, while the desk drive stays.
    writeStatusFile(kRobotId, {});
    drives.plug(kUnitDrive, "Virtual DVD");
    drives.plug("sim:desk", "Desk Writer");
    watch.setStatusFolder(statusFolder());

    watch.runCycle();
    EXPECT_THAT(
        entries(window.drives()),
        ::testing::ElementsAre(std::string(kUnitDrive) + " Virtual DVD", "sim:desk Desk Writer"));
    EXPECT_TRUE(window.autoloaders().entries.empty());
    // Copies the shared pointer of the first plugged drive's record, so the test can check it is
    // the very record that moves in the next cycle.
    const DeviceRecord driveRecord = watch.devices().snapshot().at(0);

    watch.runCycle();
    EXPECT_THAT(entries(window.drives()), ::testing::ElementsAre("sim:desk Desk Writer"));
    EXPECT_THAT(entries(window.autoloaders()), ::testing::ElementsAre(kUnitModel));
    // Identity, not equal content: the watch moves the existing record into the autoloader list
    // rather than making a new one.
    EXPECT_EQ(window.autoloaders().entries.at(0), driveRecord) << "the same record moved";
    EXPECT_FALSE(driveRecord->relist);
}

// traybot ending leaves " " as Online: the unit's drive is offered as a plain drive again.
TEST_F(DeviceWatch, UnitWhoseTraybotEndedFallsBackToItsPlainDrive) {
    writeStatusFile(kRobotId, {});
    drives.plug(kUnitDrive, "Virtual DVD");
    watch.setStatusFolder(statusFolder());
    watch.runCycle();
    watch.runCycle();
    ASSERT_THAT(entries(window.autoloaders()), ::testing::ElementsAre(kUnitModel));

    // Rewriting the file with Online as one space withdraws the unit. Three cycles give the watch
    // room to drop the autoloader entry and list the drive again.
    writeStatusFile(kRobotId, {.online = " "});
    for (int cycle = 0; cycle < 3; ++cycle) {
        watch.runCycle();
    }
    EXPECT_TRUE(window.autoloaders().entries.empty());
    EXPECT_THAT(entries(window.drives()),
                ::testing::ElementsAre(std::string(kUnitDrive) + " Virtual DVD"));
    // Only one record remains, so the unit's autoloader record is not kept beside its plain drive.
    EXPECT_EQ(watch.devices().snapshot().size(), 1u);
}

TEST_F(DeviceWatch, WithoutAStatusFolderOnlyPlainDrivesAreOffered) {
    writeStatusFile(kRobotId, {});
    drives.plug(kUnitDrive, "Virtual DVD");
    // With no status folder no status file is read, so even a valid one leaves the unit's drive a
    // plain drive.
    watch.setStatusFolder(std::nullopt);
    watch.runCycle();
    watch.runCycle();

    EXPECT_THAT(entries(window.drives()),
                ::testing::ElementsAre(std::string(kUnitDrive) + " Virtual DVD"));
    EXPECT_TRUE(window.autoloaders().entries.empty());
}

TEST_F(DeviceWatch, SavedNameBindsTheFirstOfTwoDrivesWithTheSameCaption) {
    // Both screens save only a caption that two drives share. Each cycle keeps them bound to
    // sim:a, the first plugged.
    archive.saved = "Same Writer";
    restore.saved = "Same Writer";
    drives.plug("sim:a", "Same Writer");
    drives.plug("sim:b", "Same Writer");

    for (int cycle = 0; cycle < 3; ++cycle) {
        watch.runCycle();
        EXPECT_EQ(archive.label, "sim:a Same Writer") << "cycle " << cycle;
        EXPECT_EQ(restore.label, "sim:a Same Writer") << "cycle " << cycle;
    }
    // One refresh over three cycles shows the binding is made once and not redone while it still
    // holds.
    EXPECT_EQ(archive.refreshes, 1) << "bound once, not again at every cycle";
}

TEST_F(DeviceWatch, UnpluggedSelectedDriveIsLoggedOnceAndStaysValidForItsHolder) {
    const auto logFile = std::filesystem::path(std::getenv("LODESTACK_HOME")) / "log.txt";
    const LogWriter log(logFile);
    // The log is routed to a file so the test can count how many times the disconnect line is
    // written.
    installLog(&log);
    archive.saved = "Desk Writer";
    drives.plug("sim:desk", "Desk Writer");
    // An empty hook means no window lists the records, which is why the unplugged record can be
    // freed without waiting a cycle.
    watch.setListsRefresh({});  // the window is closed
    watch.runCycle();
    ASSERT_EQ(archive.label, "sim:desk Desk Writer");
    const DeviceRecord heldByJob = archive.selected;

    drives.unplug("sim:desk");
    watch.runCycle();
    // The second cycle after the unplug must not write the disconnect line again.
    watch.runCycle();
    // The log is uninstalled before the file is read, while the local LogWriter still exists.
    installLog(nullptr);

    EXPECT_EQ(archive.label, testing::kNoDeviceLabel);
    EXPECT_EQ(archive.selected, nullptr);
    EXPECT_TRUE(watch.devices().empty()) << "never listed, so freed at once";
    const std::string text = test_support::readFile(logFile);
    const std::string line = "Selected device disconnect: Desk Writer";
    const auto first = text.find(line);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(line, first + 1), std::string::npos) << "logged once: " << text;
    // use_count 1 means the watch and the screen have dropped their pointers, and this copy alone
    // keeps the record alive with its fields intact.
    ASSERT_EQ(heldByJob.use_count(), 1);
    EXPECT_EQ(heldByJob->drive, "sim:desk");
    EXPECT_EQ(heldByJob->name, "Desk Writer");

    drives.plug("sim:desk", "Desk Writer");
    watch.runCycle();
    EXPECT_EQ(archive.label, "sim:desk Desk Writer") << "plugged back, bound again";
    // Plugging the drive back makes a new record, not the one the job still holds.
    EXPECT_NE(archive.selected, heldByJob);
}

TEST_F(DeviceWatch, ListedDeviceThatLeavesIsRemovedFromTheWindowThenFreed) {
    drives.plug("sim:a", "Writer A");
    drives.plug("sim:b", "Writer B");
    watch.runCycle();
    ASSERT_EQ(window.drives().entries.size(), 2u);

    drives.unplug("sim:a");
    // A listed record leaves the window in the same cycle but stays in the device list for one
    // more cycle before it is freed. A never-listed record, by contrast, is freed at once.
    watch.runCycle();
    EXPECT_THAT(entries(window.drives()), ::testing::ElementsAre("sim:b Writer B"));
    EXPECT_EQ(watch.devices().snapshot().size(), 2u) << "kept while it was still listed";
    watch.runCycle();
    EXPECT_EQ(watch.devices().snapshot().size(), 1u);
}

// A drive the list leaves out for a moment (busy, not answering) stays while its
// device is still there.
TEST_F(DeviceWatch, DriveMissingFromTheWriterListStaysWhileItsDeviceExists) {
    archive.saved = "Desk Writer";
    drives.plug("sim:desk", "Desk Writer");
    watch.runCycle();
    // Only the writer list is emptied. The node stays in nodes, so isOpticalDrive still answers
    // true for sim:desk, and the record and its binding are kept.
    drives.writers.clear();
    watch.runCycle();

    EXPECT_EQ(archive.label, "sim:desk Desk Writer");
    EXPECT_EQ(window.drives().entries.size(), 1u);
}

TEST_F(DeviceWatch, WorkerFillsTheListOnTheUserInterfaceThreadUntilItEnds) {
    drives.plug("sim:desk", "Desk Writer");
    // start runs the cycles on a worker thread without a status folder. qWaitFor processes events,
    // which lets the readings reach the window on this thread.
    watch.start(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.drives().entries.size() == 1; }, 5000));
    EXPECT_TRUE(watch.running());

    watch.terminate();
    EXPECT_FALSE(watch.running());
    EXPECT_TRUE(watch.devices().empty());
    // After terminate the list is empty. A reading that was queued before the stop must not refill
    // it.
    QCoreApplication::processEvents();  // a reading still queued is dropped
    EXPECT_TRUE(watch.devices().empty());
}

// With the system's own drive backend: a virtual drive taken away and made again.
TEST(DeviceWatchOnVirtualDrives, ScreenLabelFollowsADriveUnpluggedAndPluggedBack) {
    using simdev::VirtualDrive;
    // The platform's own backend. The caption it reports is vendor and model joined by a space,
    // which is why the saved name below is "Lodestack Desk Writer".
    auto drives = drives::makeDriveOps();
    TDeviceThread watch(*drives);
    FakeScreen restore("Lodestack Desk Writer");
    watch.attachScreen(restore);
    ASSERT_TRUE(VirtualDrive::create("desk", "Lodestack", "Desk Writer"));

    watch.runCycle();
    EXPECT_EQ(restore.label, "sim:desk Lodestack Desk Writer");

    // Removing the virtual drive's folder is how this backend unplugs it. One cycle is then enough
    // to clear the screen's label.
    std::filesystem::remove_all(simdev::drivesFolder() / "desk");
    watch.runCycle();
    EXPECT_EQ(restore.label, testing::kNoDeviceLabel);

    ASSERT_TRUE(VirtualDrive::create("desk", "Lodestack", "Desk Writer"));
    watch.runCycle();
    EXPECT_EQ(restore.label, "sim:desk Lodestack Desk Writer");
}

}  // namespace
}  // namespace lodestack::corvath
