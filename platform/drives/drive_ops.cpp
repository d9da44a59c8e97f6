/*
 * Combines the real and virtual drive backends behind one DriveOps. The list joins both backends'
 * lists, and every per-drive call is routed by whether the id starts with "sim:".
 */
#include "platform/drives/drive_ops.h"

namespace lodestack::drives {

namespace {

class DeviceDriveOps final : public DriveOps {
public:
    explicit DeviceDriveOps(const SystemView& view)
        : m_real(makeRealDriveOps(view)), m_virtual(makeVirtualDriveOps()) {}

    std::vector<OpticalDrive> list() override {
        auto drives = m_real->list();
        auto virtualDrives = m_virtual->list();
        drives.insert(drives.end(), virtualDrives.begin(), virtualDrives.end());
        return drives;
    }
    bool isOpticalDrive(std::string_view deviceId) override {
        return backend(deviceId).isOpticalDrive(deviceId);
    }
    bool mediumPresent(std::string_view deviceId) override {
        return backend(deviceId).mediumPresent(deviceId);
    }
    Result<void> openTray(std::string_view deviceId) override {
        return backend(deviceId).openTray(deviceId);
    }
    Result<void> closeTray(std::string_view deviceId) override {
        return backend(deviceId).closeTray(deviceId);
    }
    Result<std::unique_ptr<MediumLock>> lockMedium(std::string_view deviceId) override {
        return backend(deviceId).lockMedium(deviceId);
    }

private:
    // Only the prefix decides, so any id without it goes to the real backend, known or not.
    DriveOps& backend(std::string_view deviceId) {
        return deviceId.starts_with(kVirtualPrefix) ? *m_virtual : *m_real;
    }

    std::unique_ptr<DriveOps> m_real;
    std::unique_ptr<DriveOps> m_virtual;
};

}  // namespace

SystemView SystemView::current() {
    std::error_code ec;
    // The error_code overload turns a failed check into false instead of an exception, so udev is
    // then not used.
    return SystemView{"/sys", std::filesystem::is_directory("/run/udev", ec)};
}

std::unique_ptr<DriveOps> makeDriveOps(SystemView view) {
    return std::make_unique<DeviceDriveOps>(view);
}

}  // namespace lodestack::drives
