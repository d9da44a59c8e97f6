#pragma once
// What the system knows of its optical drives: from the udev database, or from
// sysfs where that database is absent (containers, build machines).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_ops.h"
#include "platform/drives/property_lookup.h"

namespace lodestack::drives {

struct ProbedDrive {
    std::string blockName;  // "sr0"
    std::string caption;
    bool writable = false;
};

class DriveProbe {
public:
    virtual ~DriveProbe() = default;
    // Every optical drive, in no particular order.
    virtual std::vector<ProbedDrive> drives() const = 0;
    // The optical drive of that block name, or nullopt when it is none.
    virtual std::optional<ProbedDrive> probe(const std::string& blockName) const = 0;
};

std::unique_ptr<DriveProbe> makeDriveProbe(const SystemView& view);

// The udev rules' verdict on a block device: an optical drive has ID_CDROM=1, a
// writer also one of the drive's write flags.
std::optional<ProbedDrive> driveFromProperties(const std::string& blockName,
                                               const PropertyLookup& property);

// "vendor model", either alone when the other is empty; the block name when both are.
std::string driveCaption(std::string_view vendor, std::string_view model,
                         std::string_view blockName);

}  // namespace lodestack::drives
