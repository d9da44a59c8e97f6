/*
 * Implements DriveOps for kernel optical drives named "/dev/<name>". Listing and recognition go
 * through the DriveProbe built from the SystemView. Every call that acts on hardware first passes
 * the id through isOpticalDrive, then opens the node without blocking and issues a CD-ROM ioctl.
 * Errors carry the errno of the failed call and name the device. A medium lock is a DoorLock that
 * holds the locking descriptor open until it is destroyed.
 */
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/drives/drive_ops.h"
#include "platform/drives/drive_probe.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::drives {

namespace {

// Used both to parse ids in blockNameOf and to build them in list(), so every listed id parses
// back to its block name.
constexpr std::string_view kDevFolder = "/dev/";

// "/dev/sr0" -> "sr0"; nullopt for an id that is not a node directly in /dev.
std::optional<std::string> blockNameOf(std::string_view deviceId) {
    if (!deviceId.starts_with(kDevFolder)) {
        return std::nullopt;
    }
    const std::string_view name = deviceId.substr(kDevFolder.size());
    // Rejecting ".", ".." and any slash keeps the name to a single entry, so "/dev/.." or
    // "/dev/block/sr2" never reach the probe.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(name);
}

Error systemError(const std::string& what, std::string_view deviceId) {
    // errno is copied before the string is built, so the code and the message text report the same
    // failure.
    const int code = errno;
    return makeError(what + " " + std::string(deviceId) + ": " + std::strerror(code), code);
}

// Opened without waiting for a medium, as the CD-ROM calls expect.
Result<posix::UniqueFd> openDevice(std::string_view deviceId) {
    // O_NONBLOCK lets the open succeed on an empty drive or an open tray. O_CLOEXEC keeps the
    // descriptor out of child processes.
    posix::UniqueFd fd(::open(std::string(deviceId).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return systemError("cannot open", deviceId);
    }
    return fd;
}

// The kernel unlocks the door only for its sole opener, so the unlock goes through the
// descriptor that locked it.
class DoorLock final : public MediumLock {
public:
    explicit DoorLock(posix::UniqueFd device) : m_device(std::move(device)) {}
    // The argument 0 unlocks. Any error is dropped, and m_device closes the descriptor after this
    // body runs.
    ~DoorLock() override { ::ioctl(m_device.get(), CDROM_LOCKDOOR, 0); }

private:
    posix::UniqueFd m_device;
};

class RealDriveOps final : public DriveOps {
public:
    explicit RealDriveOps(const SystemView& view) : m_probe(makeDriveProbe(view)) {}

    std::vector<OpticalDrive> list() override {
        auto probed = m_probe->drives();
        // sr2 before sr10
        std::sort(probed.begin(), probed.end(), [](const ProbedDrive& a, const ProbedDrive& b) {
            // Length is compared first, then text. "sr2" (3 chars) comes before "sr10" (4 chars),
            // while plain text order would put "sr10" first because '1' < '2'.
            return std::pair(a.blockName.size(), a.blockName) <
                   std::pair(b.blockName.size(), b.blockName);
        });
        std::vector<OpticalDrive> writers;
        for (ProbedDrive& drive : probed) {
            // Only writers are returned; drives that can only read are dropped here.
            if (drive.writable) {
                // The caption is moved because probed is discarded when the function returns.
                writers.push_back({std::string(kDevFolder) + drive.blockName,
                                   std::move(drive.caption)});
            }
        }
        return writers;
    }

    bool isOpticalDrive(std::string_view deviceId) override {
        const auto name = blockNameOf(deviceId);
        // The name check comes first, so ids outside /dev are refused without probing.
        return name && m_probe->probe(*name).has_value();
    }

    bool mediumPresent(std::string_view deviceId) override {
        auto device = openOptical(deviceId);
        // A failed open, including one refused for a non-optical id, reads as no medium. Only
        // CDS_DISC_OK counts, so an open tray or a drive that is not ready gives false.
        return device && ::ioctl(device->get(), CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK;
    }

    Result<void> openTray(std::string_view deviceId) override {
        return control(deviceId, CDROMEJECT, "cannot open the tray of");
    }

    Result<void> closeTray(std::string_view deviceId) override {
        return control(deviceId, CDROMCLOSETRAY, "cannot close the tray of");
    }

    Result<std::unique_ptr<MediumLock>> lockMedium(std::string_view deviceId) override {
        auto device = openOptical(deviceId);
        if (!device) {
            return device.error();
        }
        // The argument 1 locks the door.
        if (::ioctl(device->get(), CDROM_LOCKDOOR, 1) != 0) {
            return systemError("cannot lock the medium in", deviceId);
        }
        // The descriptor moves into the DoorLock, so the door stays locked for exactly as long as
        // the returned lock lives.
        return std::unique_ptr<MediumLock>(std::make_unique<DoorLock>(std::move(*device)));
    }

private:
    // Only optical drives get the CD-ROM calls: the SCSI layer would eject a USB disk too.
    Result<posix::UniqueFd> openOptical(std::string_view deviceId) {
        // The probe check runs before open. In the tests, /dev/sr98 (wrong SCSI type) fails with
        // ENODEV, while /dev/sr99 (probed but without a node) fails with ENOENT from open.
        if (!isOpticalDrive(deviceId)) {
            return makeError(std::string(deviceId) + " is not an optical drive", ENODEV);
        }
        return openDevice(deviceId);
    }

    Result<void> control(std::string_view deviceId, unsigned long request, const char* what) {
        auto device = openOptical(deviceId);
        if (!device) {
            return device.error();
        }
        if (::ioctl(device->get(), request, 0) != 0) {
            return systemError(what, deviceId);
        }
        return {};
    }

    std::unique_ptr<DriveProbe> m_probe;
};

}  // namespace

// The view is taken by value and used at once to build the probe.
std::unique_ptr<DriveOps> makeRealDriveOps(SystemView view) {
    return std::make_unique<RealDriveOps>(view);
}

}  // namespace lodestack::drives
