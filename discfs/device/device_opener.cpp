/*
 * Turns a device id into a readable device. Ids naming a virtual drive open its image file and
 * wrap it with the faults its drive state declares. Absolute paths open a device node or image
 * directly, and anything else fails with EINVAL.
 */
#include "discfs/device/device_opener.h"

#include <cerrno>

#include "discfs/device/read_faults.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::discfs {
namespace {

std::vector<FaultRange> faultRanges(const std::vector<simdev::ByteRange>& ranges,
                                    ReadFaultAnswer answer) {
    std::vector<FaultRange> converted;
    converted.reserve(ranges.size());
    for (const auto& range : ranges) {
        // Each offset and length becomes the half-open [offset, offset + length) that
        // RangeReadFaults tests.
        converted.push_back({range.offset, range.offset + range.length, answer});
    }
    return converted;
}

// The stalled and unreadable ranges the drive declares; none when its drive.ini
// cannot be read, so the disc reads as it is.
std::shared_ptr<const ReadFaults> readFaultsOf(const simdev::VirtualDrive& drive) {
    const auto state = drive.load();
    if (!state) {
        return nullptr;
    }
    const simdev::DriveFaults& faults = state->faults;
    auto ranges = faultRanges(faults.unreadable, {ReadFault::Unreadable, {}});
    const auto stalled = faultRanges(
        faults.stalled, {ReadFault::Stalled, std::chrono::milliseconds(faults.stallMs)});
    // Unreadable ranges go first, so where one overlaps a stalled range the read fails rather than
    // stalls, since the first match decides.
    ranges.insert(ranges.end(), stalled.begin(), stalled.end());
    // Both cases, no ranges and no loadable state, give nullptr, for which withReadFaults hands
    // back the image unwrapped.
    if (ranges.empty()) {
        return nullptr;
    }
    return std::make_shared<RangeReadFaults>(std::move(ranges));
}

Result<std::shared_ptr<BlockDevice>> openVirtualDrive(std::string_view deviceId) {
    const auto drive = simdev::VirtualDrive::openDevice(deviceId);
    if (!drive) {
        return drive.error();
    }
    auto image = openBlockFile(drive->imageFile(), std::string(deviceId));
    if (!image) {
        return image.error();
    }
    return withReadFaults(std::move(*image), readFaultsOf(*drive));
}

}  // namespace

Result<std::shared_ptr<BlockDevice>> openDevice(std::string_view deviceId) {
    if (simdev::driveNameOf(deviceId)) {
        return openVirtualDrive(deviceId);
    }
    const std::string name(deviceId);
    if (deviceId.starts_with("/")) {
        return openBlockFile(std::filesystem::path(name), name);
    }
    return makeError("unknown device id: " + name, EINVAL);
}

}  // namespace lodestack::discfs
