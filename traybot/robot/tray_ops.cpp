#include "traybot/robot/tray_ops.h"

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

#include "recorder/sim/virtual_drive.h"

namespace lodestack::traybot {

namespace {

bool cdromControl(std::string_view deviceId, unsigned long request) {
    const int fd = ::open(std::string(deviceId).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool done = ::ioctl(fd, request, 0) == 0;
    ::close(fd);
    return done;
}

bool virtualTray(std::string_view deviceId, bool open) {
    auto drive = recorder::sim::VirtualDrive::openDevice(deviceId);
    if (!drive) {
        return false;
    }
    return open ? drive->openTray().ok() : drive->closeTray().ok();
}

class DeviceTrayOps final : public TrayOps {
public:
    bool openTray(std::string_view deviceId) override {
        if (deviceId.starts_with(recorder::sim::kDeviceIdPrefix)) {
            return virtualTray(deviceId, true);
        }
        return cdromControl(deviceId, CDROMEJECT);
    }
    bool closeTray(std::string_view deviceId) override {
        if (deviceId.starts_with(recorder::sim::kDeviceIdPrefix)) {
            return virtualTray(deviceId, false);
        }
        return cdromControl(deviceId, CDROMCLOSETRAY);
    }
};

}  // namespace

std::unique_ptr<TrayOps> makeDeviceTrayOps() {
    return std::make_unique<DeviceTrayOps>();
}

}  // namespace lodestack::traybot
