/*
 * Implements TrayOps by passing each open or close request to the DriveOps that each DeviceTrayOps
 * makes for itself, and reduces the result to whether it succeeded.
 */
#include "traybot/robot/tray_ops.h"

#include "platform/drives/drive_ops.h"

namespace lodestack::traybot {

namespace {

class DeviceTrayOps final : public TrayOps {
public:
    bool openTray(std::string_view deviceId) override { return m_drives->openTray(deviceId).ok(); }
    bool closeTray(std::string_view deviceId) override {
        return m_drives->closeTray(deviceId).ok();
    }

private:
    std::unique_ptr<drives::DriveOps> m_drives = drives::makeDriveOps();
};

}  // namespace

std::unique_ptr<TrayOps> makeDeviceTrayOps() {
    return std::make_unique<DeviceTrayOps>();
}

}  // namespace lodestack::traybot
