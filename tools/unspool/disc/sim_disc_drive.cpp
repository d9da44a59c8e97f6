/*
 * Adapts the simulator's virtual drives to DiscDrive, taking the medium from the drive's loaded
 * state. It also supplies discfs with a loader that turns the fault lists in a drive's drive.ini
 * into read fault ranges. openSimDiscDrive yields null for an id the simulator does not open, and
 * installSimReadFaults only registers the loader.
 */
#include <optional>

#include "discfs/device/read_faults.h"
#include "recorder/sim/drive_ini.h"
#include "recorder/sim/virtual_drive.h"
#include "tools/unspool/disc/disc_drive.h"

namespace lodestack::unspool {
namespace {

namespace sim = recorder::sim;

// drive.ini is read afresh at every question: simdrive may open the tray meanwhile.
class SimDiscDrive : public DiscDrive {
public:
    SimDiscDrive(sim::VirtualDrive drive, std::string deviceId)
        : m_drive(std::move(drive)), m_deviceId(std::move(deviceId)) {}

    bool mediumPresent() override {
        const auto state = m_drive.load();
        // A state that cannot be loaded counts as no disc, as does a disc behind an open tray.
        return state && state->discPresent && !state->trayOpen;
    }

    Result<std::unique_ptr<discfs::DiscFileSystem>> openDisc() override {
        if (!mediumPresent()) {
            return makeError(m_deviceId + " holds no disc");
        }
        return discfs::openDisc(m_deviceId);
    }

    // A virtual tray cannot be pulled open by hand, so there is nothing to hold.
    void lockMedium(bool) override {}

private:
    sim::VirtualDrive m_drive;
    std::string m_deviceId;
};

std::vector<discfs::FaultRange> faultRanges(const std::vector<sim::ByteRange>& ranges,
                                            discfs::ReadFaultAnswer answer) {
    std::vector<discfs::FaultRange> converted;
    for (const auto& range : ranges) {
        // Each range is kept as start and end offsets: offset 4096 with length 2048 becomes 4096
        // and 6144, and every range carries the same answer.
        converted.push_back({range.offset, range.offset + range.length, answer});
    }
    return converted;
}

std::shared_ptr<const discfs::ReadFaults> readFaultsOf(const std::filesystem::path& driveFolder) {
    const auto state = sim::readDriveIni(driveFolder / sim::kDriveIniName);
    if (!state) {
        return nullptr;
    }
    // Unreadable ranges come first, then stalled ones, which carry the drive's stall time in
    // milliseconds.
    auto ranges = faultRanges(state->faults.unreadable, {discfs::ReadFault::Unreadable, {}});
    const auto stalled =
        faultRanges(state->faults.stalled,
                    {discfs::ReadFault::Stalled, std::chrono::milliseconds(state->faults.stallMs)});
    ranges.insert(ranges.end(), stalled.begin(), stalled.end());
    // No ranges gives null, the same as a drive.ini that cannot be read.
    if (ranges.empty()) {
        return nullptr;
    }
    return std::make_shared<discfs::RangeReadFaults>(std::move(ranges));
}

}  // namespace

std::unique_ptr<DiscDrive> openSimDiscDrive(std::string_view deviceId) {
    auto drive = sim::VirtualDrive::openDevice(deviceId);
    if (!drive) {
        return nullptr;
    }
    return std::make_unique<SimDiscDrive>(std::move(*drive), std::string(deviceId));
}

void installSimReadFaults() {
    discfs::setSimReadFaultLoader(readFaultsOf);
}

}  // namespace lodestack::unspool
