/*
 * Implements DriveOps for virtual drives, whose ids VirtualDrive::openDevice accepts. Each call
 * opens the drive anew and reads its stored state, keeping none of its own, so another program's
 * changes show at the next call. Tray calls pass through to the drive, and a lock only checks that
 * the id names a drive.
 */
#include "platform/drives/drive_ops.h"
#include "platform/drives/drive_probe.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::drives {

namespace {

// A virtual tray cannot be pulled open by hand, so a lock holds nothing.
class NoLock final : public MediumLock {};

// Folds an open failure and a load failure into one Result, so callers test once.
Result<simdev::DriveState> stateOf(const Result<simdev::VirtualDrive>& drive) {
    if (!drive) {
        return drive.error();
    }
    return drive->load();
}

template <class Action>
Result<void> onDrive(std::string_view deviceId, Action action) {
    // An id that names no drive fails here, before the action runs.
    auto drive = simdev::VirtualDrive::openDevice(deviceId);
    if (!drive) {
        return drive.error();
    }
    return action(*drive);
}

class VirtualDriveOps final : public DriveOps {
public:
    std::vector<OpticalDrive> list() override {
        std::vector<OpticalDrive> drives;
        for (const std::string& name : simdev::VirtualDrive::list()) {
            const auto drive = simdev::VirtualDrive::open(name);
            // A drive whose state cannot be loaded is left out of the list rather than failing it.
            if (const auto state = stateOf(drive)) {
                drives.push_back(
                    {drive->deviceId(), driveCaption(state->vendor, state->product, name)});
            }
        }
        return drives;
    }

    bool isOpticalDrive(std::string_view deviceId) override {
        return simdev::VirtualDrive::openDevice(deviceId).ok();
    }

    // drive.ini is read afresh at every question: simdrive may open the tray meanwhile.
    bool mediumPresent(std::string_view deviceId) override {
        const auto state = stateOf(simdev::VirtualDrive::openDevice(deviceId));
        // A disc in an open tray is reported as absent.
        return state && state->discPresent && !state->trayOpen;
    }

    Result<void> openTray(std::string_view deviceId) override {
        return onDrive(deviceId, [](simdev::VirtualDrive& drive) { return drive.openTray(); });
    }

    // Closing on a disc broadcasts the arrival to every program.
    Result<void> closeTray(std::string_view deviceId) override {
        return onDrive(deviceId, [](simdev::VirtualDrive& drive) { return drive.closeTray(); });
    }

    Result<std::unique_ptr<MediumLock>> lockMedium(std::string_view deviceId) override {
        // The drive is opened only to check that the id names one. An unknown id fails here, as it
        // does for the tray calls.
        if (auto drive = simdev::VirtualDrive::openDevice(deviceId); !drive) {
            return drive.error();
        }
        return std::unique_ptr<MediumLock>(std::make_unique<NoLock>());
    }
};

}  // namespace

std::unique_ptr<DriveOps> makeVirtualDriveOps() {
    return std::make_unique<VirtualDriveOps>();
}

}  // namespace lodestack::drives
