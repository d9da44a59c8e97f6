// Tray operations by device id: virtual drives change their tray, a missing drive
// gives false.
#include <gtest/gtest.h>

#include "platform/virtual/virtual_drive.h"
#include "traybot/robot/tray_ops.h"

namespace lodestack::traybot {
namespace {

using simdev::VirtualDrive;

TEST(TrayOps, OpensAndClosesAVirtualDrivesTray) {
    auto drive = VirtualDrive::create("tray1", "", "");
    ASSERT_TRUE(drive) << drive.error().message;
    auto trays = makeDeviceTrayOps();

    ASSERT_TRUE(trays->closeTray("sim:tray1"));
    EXPECT_FALSE(drive->load()->trayOpen);
    ASSERT_TRUE(trays->openTray("sim:tray1"));
    EXPECT_TRUE(drive->load()->trayOpen);
}

TEST(TrayOps, MissingDriveFails) {
    auto trays = makeDeviceTrayOps();
    for (const char* id : {"sim:nowhere", "/dev/lodestack-no-such-sr9", ""}) {
        EXPECT_FALSE(trays->openTray(id)) << id;
        EXPECT_FALSE(trays->closeTray(id)) << id;
    }
}

}  // namespace
}  // namespace lodestack::traybot
