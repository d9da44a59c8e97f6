/*
 * Builds simulated autoloaders for the discovery tests. SimUnits keeps each unit's simrobot state
 * by name, creates its virtual drives, and plugs or unplugs it by writing or removing its hub
 * files. Its opener finds a unit by its link socket path and connects a ControllerLink to that
 * unit's stored state. FakeClock returns one fixed local time and adds up requested sleeps instead
 * of sleeping. RecordingTrays logs every tray call before passing it to the device tray ops.
 * unitOf builds a starting UnitState from the product's model row.
 */
#include "traybot/discovery/tests/sim_units.h"

#include <cstdio>

#include "platform/fs/file_io.h"
#include "platform/ini/ini_document.h"
#include "platform/usb/usb_topology.h"
#include "platform/virtual/autoloader_models.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/drive_bay.h"
#include "sim/simrobot/hub_file.h"
#include "traybot/tests/controller_link.h"

namespace lodestack::traybot::testing {

namespace {

using simdev::VirtualDrive;

}  // namespace

// Fixed time that matches kFakeClockId. std::tm counts tm_year from 1900 and tm_mon from zero; all
// other fields stay zero.
std::tm FakeClock::localNow() const {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 5;
    time.tm_hour = 14;
    time.tm_min = 7;
    time.tm_sec = 9;
    return time;
}

RecordingTrays::RecordingTrays() : m_device(makeDeviceTrayOps()) {}

bool RecordingTrays::openTray(std::string_view deviceId) {
    calls.push_back("open " + std::string(deviceId));
    return m_device->openTray(deviceId);
}

bool RecordingTrays::closeTray(std::string_view deviceId) {
    calls.push_back("close " + std::string(deviceId));
    // The call is recorded even when closeFails is set. The && then short-circuits, so the device
    // tray is not touched.
    return !closeFails && m_device->closeTray(deviceId);
}

bool trayIsOpen(const std::string& deviceId) {
    auto drive = VirtualDrive::openDevice(deviceId);
    // Returns false when the drive cannot be opened or has no load.
    return drive && drive->load() && drive->load()->trayOpen;
}

simrobot::UnitState& SimUnits::add(const std::string& name, simrobot::UnitState state) {
    // Replaces any earlier state of that name. The returned reference stays valid because std::map
    // nodes do not move.
    auto& unit = m_units[name] = std::move(state);
    (void)simrobot::createDrives(name, unit.drives);
    // Drive slots are 1-based, matching simrobot::driveName(name, slot). Each tray is closed so
    // the unit starts with closed trays.
    for (int slot = 1; slot <= unit.drives; ++slot) {
        (void)VirtualDrive::open(simrobot::driveName(name, slot))->closeTray();
    }
    // Writing the hub files makes the unit visible to the next scan.
    plug(name);
    return unit;
}

void SimUnits::plug(const std::string& name) {
    (void)simrobot::writeHubFiles(name, m_units.at(name));
}

void SimUnits::unplug(const std::string& name) {
    simrobot::removeHubFiles(name);
}

void SimUnits::editPort(const std::string& name, int port, const std::string& key,
                        const std::string& value) {
    const auto file = simrobot::hubFilePath(name);
    // Reads the whole hub file and sets the key in section "Port<port>", e.g. port 2 gives
    // "Port2". It then writes the file back atomically.
    ini::detail::IniDocument doc(fs::readFileBytes(file).value());
    doc.set("Port" + std::to_string(port), key, value);
    (void)fs::writeFileAtomically(file, doc.bytes());
}

LinkOpener SimUnits::opener() {
    // The lambda captures this, so SimUnits must outlive every opener it hands out. Units are
    // searched in name order by their link socket path.
    return [this](std::string_view address) -> Result<std::unique_ptr<RobotLink>> {
        for (auto& [name, state] : m_units) {
            if (simrobot::linkSocket(name).string() == address) {
                return std::unique_ptr<RobotLink>(
                    std::make_unique<ControllerLink>(name, state, [] { return std::int64_t{0}; }));
            }
        }
        // When no unit matches, createUnit logs the error and skips the hub until a later scan.
        return makeError("no simulated controller at " + std::string(address));
    };
}

simrobot::UnitState unitOf(std::uint16_t productId, std::string robotId) {
    simrobot::UnitState state;
    state.productId = productId;
    const auto model = autoloader::findModel(productId);
    // An unknown product gets one drive and no printer.
    state.drives = model ? model->drives : 1;
    state.printer = model && model->printers > 0;
    char description[48];
    // The product ID is printed as four hex digits, e.g. 0x0923 gives "Simulated Autoloader 0923".
    std::snprintf(description, sizeof description, "Simulated Autoloader %04X", productId);
    state.description = description;
    state.robotId = std::move(robotId);
    state.input = std::vector<simrobot::SimDisc>(3);
    return state;
}

}  // namespace lodestack::traybot::testing
