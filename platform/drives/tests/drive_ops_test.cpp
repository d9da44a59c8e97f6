// Trays, media and locks through the device ids: virtual drives change their folder,
// ids that name no drive fail without a CD-ROM call reaching the device.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>

#include "platform/drives/drive_ops.h"
#include "platform/drives/tests/fake_sysfs.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::drives {
namespace {

using testing::FakeSysfs;
class DriveOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A drive of the CD-ROM type that has no device node on any ordinary machine.
        sys.blockDevice("sr99", "5", "ACME", "Phantom");
        // SCSI type 0 is not the CD-ROM type, so every call for sr98 is refused before its node is
        // opened.
        sys.blockDevice("sr98", "0", "ATA", "Disk");
        auto drive = simdev::VirtualDrive::create("dvd1", "", "");
        ASSERT_TRUE(drive);
        // Starts the test with a disc in the drive, so mediumPresent begins true.
        ASSERT_TRUE(drive->insertBlank(5, std::nullopt));
    }

    // Opens and loads the drive anew each time, so it sees the state the last DriveOps call
    // stored.
    bool trayOpen() const { return simdev::VirtualDrive::open("dvd1")->load()->trayOpen; }

    FakeSysfs sys;
    // Member initialisers run before SetUp, so ops exists before the devices are created. The
    // calls still find them because they ask the probe or the drive folder on each call.
    std::unique_ptr<DriveOps> ops = makeDriveOps(sys.view());
};

TEST_F(DriveOpsTest, VirtualTrayAndMediumFollowTheCalls) {
    EXPECT_TRUE(ops->mediumPresent("sim:dvd1"));

    ASSERT_TRUE(ops->openTray("sim:dvd1"));
    EXPECT_TRUE(trayOpen());
    // mediumPresent also requires a closed tray.
    EXPECT_FALSE(ops->mediumPresent("sim:dvd1")) << "a disc in an open tray is not readable";

    ASSERT_TRUE(ops->closeTray("sim:dvd1"));
    EXPECT_FALSE(trayOpen());
    EXPECT_TRUE(ops->mediumPresent("sim:dvd1"));
}

// The lock of a virtual drive holds nothing, so the tray still opens while the lock is alive.
TEST_F(DriveOpsTest, LockingAVirtualDriveLeavesItsTrayFree) {
    auto lock = ops->lockMedium("sim:dvd1");
    ASSERT_TRUE(lock);
    EXPECT_TRUE(ops->openTray("sim:dvd1"));
    EXPECT_TRUE(trayOpen());
}

struct FailureCase {
    const char* deviceId;
    int code;
    const char* named;  // what the message names
};

// Turns any Result into an optional error, so calls with different result types fit one Call
// signature.
template <class R>
std::optional<Error> failureOf(const R& result) {
    return result ? std::nullopt : std::optional(result.error());
}

TEST_F(DriveOpsTest, DevicesThatAreNoDriveFailEveryCallAndNameTheDevice) {
    using Call = std::function<std::optional<Error>(DriveOps&, const char*)>;
    const std::vector<std::pair<const char*, Call>> calls{
        {"open", [](DriveOps& o, const char* id) { return failureOf(o.openTray(id)); }},
        {"close", [](DriveOps& o, const char* id) { return failureOf(o.closeTray(id)); }},
        {"lock", [](DriveOps& o, const char* id) { return failureOf(o.lockMedium(id)); }},
    };
    // /dev/null has no sysfs entry, so it fails with ENODEV like sr98. sr99 is a CD-ROM drive with
    // no node, so open fails with ENOENT. The message for "sim:none" names only "none".
    const std::vector<FailureCase> cases{
        {"/dev/sr98", ENODEV, "/dev/sr98"},  // refused before the device is opened
        {"/dev/null", ENODEV, "/dev/null"},
        {"/dev/sr99", ENOENT, "/dev/sr99"},
        {"sim:none", ENOENT, "none"},
    };
    for (const FailureCase& c : cases) {
        // mediumPresent has no error to return; false is all it can report.
        EXPECT_FALSE(ops->mediumPresent(c.deviceId)) << c.deviceId;
        for (const auto& [what, call] : calls) {
            SCOPED_TRACE(std::string(what) + " " + c.deviceId);
            const auto error = call(*ops, c.deviceId);
            // A failed ASSERT returns from the whole test, so error is never dereferenced when
            // empty.
            ASSERT_TRUE(error);
            EXPECT_EQ(error->code, c.code);
            EXPECT_NE(error->message.find(c.named), std::string::npos) << error->message;
        }
    }
}

}  // namespace
}  // namespace lodestack::drives
