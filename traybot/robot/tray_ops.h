#pragma once
// Opening and closing the tray of a recorder drive named by its device id:
// "/dev/srN" for a real drive, "sim:<name>" for a virtual one. Each call opens its
// own handle, so any thread may use it.

#include <memory>
#include <string_view>

namespace lodestack::traybot {

class TrayOps {
public:
    virtual ~TrayOps() = default;
    // True when the drive took the request; an id that names no optical drive gives false.
    virtual bool openTray(std::string_view deviceId) = 0;
    virtual bool closeTray(std::string_view deviceId) = 0;
};

// Over platform/drives, which refuses ids that name no optical drive.
std::unique_ptr<TrayOps> makeDeviceTrayOps();

}  // namespace lodestack::traybot
