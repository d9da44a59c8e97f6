#pragma once
// Optical drives keyed by device id: "/dev/srN" for a real drive, "sim:<name>" for a
// virtual one (<data folder>/Drives/<name>/). The real backend asks udev, or sysfs
// where no udev database exists, and the kernel's CD-ROM calls; the virtual backend
// works on the drive's folder through recorder/sim.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::drives {

inline constexpr std::string_view kVirtualPrefix = "sim:";

struct OpticalDrive {
    std::string deviceId;
    std::string caption;  // vendor and model as the system names them

    bool operator==(const OpticalDrive&) const = default;
};

// Keeps the medium from being taken out of its drive until destroyed.
class MediumLock {
public:
    virtual ~MediumLock() = default;
};

class DriveOps {
public:
    virtual ~DriveOps() = default;
    // The drives that can write discs.
    virtual std::vector<OpticalDrive> list() = 0;
    // Any optical drive, writer or not.
    virtual bool isOpticalDrive(std::string_view deviceId) = 0;
    virtual bool mediumPresent(std::string_view deviceId) = 0;
    virtual Result<void> openTray(std::string_view deviceId) = 0;
    virtual Result<void> closeTray(std::string_view deviceId) = 0;
    virtual Result<std::unique_ptr<MediumLock>> lockMedium(std::string_view deviceId) = 0;
};

// Where the real backend looks for drives; tests point it at a fake sysfs tree.
struct SystemView {
    std::filesystem::path sysRoot = "/sys";
    bool useUdev = false;  // the udev database exists

    // /sys, with udev where /run/udev exists.
    static SystemView current();
};

std::unique_ptr<DriveOps> makeRealDriveOps(SystemView view);
std::unique_ptr<DriveOps> makeVirtualDriveOps();
// Both: "sim:" ids go to the virtual drives, every other id to the real ones; the
// list holds the real drives first.
std::unique_ptr<DriveOps> makeDriveOps(SystemView view = SystemView::current());

}  // namespace lodestack::drives
