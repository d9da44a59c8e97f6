#pragma once
// The device a console job runs on: a drive id (/dev/sr0, sim:NAME) the system
// knows as an optical drive, autoloader:ROBOT-ID as traybot publishes it in its
// status folder, or image files (images:FOLDER, image:FILE). traybot is started
// when none runs, as corvath does; an autoloader not (yet) published is waited for
// up to autoloaderWait.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "app/devices/device_info.h"
#include "platform/drives/drive_ops.h"
#include "platform/result.h"

namespace lodestack::console {

inline constexpr std::string_view kAutoloaderPrefix = "autoloader:";

struct DeviceLookup {
    drives::DriveOps& drives;
    std::filesystem::path statusFolder;  // <data folder>/Report
    // Starts traybot when it does not run yet (true then); the status folder is
    // current once it has found its autoloaders again.
    std::function<bool()> ensureTraybot;
    std::chrono::milliseconds autoloaderWait{std::chrono::seconds(20)};
};

// An error names the device; its code is 2 (bad usage).
Result<corvath::DeviceRecord> findDevice(const std::string& device, const DeviceLookup& lookup);

}  // namespace lodestack::console
