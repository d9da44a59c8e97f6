#include "console/device_lookup.h"

#include <thread>

#include "app/devices/device_scan.h"
#include "console/image_device.h"
#include "platform/ini/ini.h"

namespace lodestack::console {

namespace {

using TimePoint = std::filesystem::file_time_type;
constexpr auto kStatusPoll = std::chrono::milliseconds(100);
constexpr std::string_view kReady = "READY";

Error unknownDevice(const std::string& device, const std::string& why) {
    return makeError("--device: " + device + ": " + why, 2);
}

Result<corvath::DeviceRecord> findDrive(const std::string& id, drives::DriveOps& drives) {
    if (!drives.isOpticalDrive(id)) {
        return unknownDevice(id, "no such optical drive");
    }
    auto record = std::make_shared<corvath::TDeviceInfo>();
    record->drive = id;
    record->name = id;
    for (const auto& drive : drives.list()) {
        if (drive.deviceId == id) {
            record->name = drive.caption;
        }
    }
    return record;
}

// The autoloader as its status file publishes it. With freshSince, only once a traybot
// started now has found it ready: a file left by an earlier traybot may be out
// of date, and a unit still settling refuses commands.
std::optional<corvath::PublishedAutoloader> published(const std::filesystem::path& folder,
                                                      const std::string& robotId,
                                                      const TimePoint* freshSince = nullptr) {
    for (auto& autoloader : corvath::readStatusFiles(folder)) {
        if (autoloader.robotId != robotId) {
            continue;
        }
        const auto file = folder / (robotId + ".ini");
        std::error_code ec;
        const auto written = std::filesystem::last_write_time(file, ec);
        if (!freshSince || (!ec && written >= *freshSince &&
                            ini::readString(file, robotId, "Status", "") == kReady)) {
            return autoloader;
        }
    }
    return std::nullopt;
}

Result<corvath::DeviceRecord> findAutoloader(const std::string& device, const std::string& robotId,
                                             const DeviceLookup& lookup) {
    if (robotId.empty()) {
        return unknownDevice(device, "the robot id is missing");
    }
    const auto startedAt = TimePoint::clock::now();
    const bool traybotStarted = lookup.ensureTraybot && lookup.ensureTraybot();
    const TimePoint* freshSince = traybotStarted ? &startedAt : nullptr;
    auto found = published(lookup.statusFolder, robotId, freshSince);
    const auto deadline = std::chrono::steady_clock::now() + lookup.autoloaderWait;
    // A unit just plugged in or switched on is published once traybot has paired
    // its drive: it is waited for a while before the id counts as unknown.
    while (!found && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kStatusPoll);
        found = published(lookup.statusFolder, robotId, freshSince);
    }
    if (!found) {
        return unknownDevice(device, "no online autoloader with this robot id");
    }
    auto record = std::make_shared<corvath::TDeviceInfo>();
    record->isAutoloader = true;
    record->robotId = found->robotId;
    record->name = found->model;
    record->drive = found->drive;
    return record;
}

}  // namespace

Result<corvath::DeviceRecord> findDevice(const std::string& device, const DeviceLookup& lookup) {
    if (device.starts_with(kAutoloaderPrefix)) {
        return findAutoloader(device, device.substr(kAutoloaderPrefix.size()), lookup);
    }
    if (isImageDevice(device)) {
        return findImageDevice(device);
    }
    return findDrive(device, lookup.drives);
}

}  // namespace lodestack::console
