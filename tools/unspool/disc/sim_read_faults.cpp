/*
 * Gives discfs a loader for the read faults of a simulated drive. The loader reads the drive
 * folder's drive.ini and turns its unreadable and stalled byte ranges into fault ranges. Nothing
 * is loaded until installSimReadFaults registers the loader.
 */
#include "discfs/device/read_faults.h"
#include "recorder/sim/drive_ini.h"
#include "recorder/sim/virtual_drive.h"
#include "tools/unspool/disc/disc_drive.h"

namespace lodestack::unspool {
namespace {

namespace sim = recorder::sim;

std::vector<discfs::FaultRange> faultRanges(const std::vector<sim::ByteRange>& ranges,
                                            discfs::ReadFaultAnswer answer) {
    std::vector<discfs::FaultRange> converted;
    for (const auto& range : ranges) {
        // The end offset is the offset plus the length.
        converted.push_back({range.offset, range.offset + range.length, answer});
    }
    return converted;
}

// Null when drive.ini cannot be read or lists no fault range of either kind; unreadable ranges
// precede stalled ones.
std::shared_ptr<const discfs::ReadFaults> readFaultsOf(const std::filesystem::path& driveFolder) {
    const auto state = sim::readDriveIni(driveFolder / sim::kDriveIniName);
    if (!state) {
        return nullptr;
    }
    auto ranges = faultRanges(state->faults.unreadable, {discfs::ReadFault::Unreadable, {}});
    const auto stalled =
        faultRanges(state->faults.stalled,
                    {discfs::ReadFault::Stalled, std::chrono::milliseconds(state->faults.stallMs)});
    ranges.insert(ranges.end(), stalled.begin(), stalled.end());
    if (ranges.empty()) {
        return nullptr;
    }
    return std::make_shared<discfs::RangeReadFaults>(std::move(ranges));
}

}  // namespace

void installSimReadFaults() {
    discfs::setSimReadFaultLoader(readFaultsOf);
}

}  // namespace lodestack::unspool
