/*
 * Test doubles for device selection. FakeDriveOps answers drive queries from two tables that plug
 * and unplug keep in step; it records every tray call, succeeds in opening a tray, and fails in
 * closing one or locking a medium. FakeScreen keeps its saved name, selection and label in plain
 * fields. It rebuilds the label only when refreshDeviceDisplay is called, and counts those calls
 * so tests can tell whether a binding was redone.
 */
#pragma once
// Test doubles of the device selection: a drive source that answers from a table,
// and a screen that shows its selected device the way the real screens do.

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/devices/device_screen.h"
#include "platform/drives/drive_ops.h"

namespace lodestack::corvath::testing {

class FakeDriveOps : public drives::DriveOps {
public:
    // The two tables are separate so a test can clear writers alone, mimicking a drive that is
    // missing from the list while its node still exists.
    std::vector<drives::OpticalDrive> writers;
    std::set<std::string> nodes;  // device nodes that exist, writers or not
    std::vector<std::string> trayCalls;

    std::vector<drives::OpticalDrive> list() override { return writers; }
    bool isOpticalDrive(std::string_view deviceId) override {
        return nodes.contains(std::string(deviceId));
    }
    bool mediumPresent(std::string_view) override { return false; }
    Result<void> openTray(std::string_view deviceId) override {
        trayCalls.push_back("open " + std::string(deviceId));
        return {};
    }
    // The call is recorded before the error is returned, so tests can see that a failed close was
    // still attempted.
    Result<void> closeTray(std::string_view deviceId) override {
        trayCalls.push_back("close " + std::string(deviceId));
        return makeError("the tray does not move");
    }
    Result<std::unique_ptr<drives::MediumLock>> lockMedium(std::string_view) override {
        return makeError("no lock here");
    }

    void plug(const std::string& deviceId, const std::string& caption) {
        writers.push_back({deviceId, caption});
        nodes.insert(deviceId);
    }
    void unplug(const std::string& deviceId) {
        std::erase_if(writers, [&](const auto& writer) { return writer.deviceId == deviceId; });
        nodes.erase(deviceId);
    }
};

inline constexpr const char* kNoDeviceLabel = "No device selected";

class FakeScreen : public DeviceScreen {
public:
    explicit FakeScreen(std::string saved = {}) : saved(std::move(saved)) {}

    std::string saved;
    // The label starts as kNoDeviceLabel and changes only on refresh, so setting a selection alone
    // leaves it as it was.
    std::string label = kNoDeviceLabel;
    DeviceRecord selected;
    int refreshes = 0;

    std::string savedDeviceName() const override { return saved; }
    std::string deviceLabel() const override { return label; }
    DeviceRecord selectedDevice() const override { return selected; }
    void setSelectedDevice(DeviceRecord device) override { selected = std::move(device); }
    void clearSelectedDevice() override { selected = nullptr; }
    void refreshDeviceDisplay() override {
        label = selected ? displayText(*selected) : kNoDeviceLabel;
        ++refreshes;
    }
};

}  // namespace lodestack::corvath::testing
