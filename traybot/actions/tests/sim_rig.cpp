/*
 * Builds simulated units for the action tests. Each unit gets a simrobot UnitState with virtual
 * drives, and a TDTXList that talks to that state through a RobotChannel over a ControllerLink.
 * The unit is then saved as ready in the rig's store and added to its unit list. The rig's test
 * clock, recording log and step launcher are handed to the workers through WorkerPorts.
 */
#include "traybot/actions/tests/sim_rig.h"

#include "platform/fs/folders.h"
#include "platform/ini/ini.h"
#include "platform/virtual/autoloader_models.h"
#include "platform/virtual/virtual_drive.h"
#include "sim/simrobot/drive_bay.h"
#include "traybot/actions/unit_robot.h"
#include "traybot/tests/controller_link.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot::testing {

namespace {

// Port and position both take the slot number. The drive letter is "sim:" followed by the simrobot
// drive name, which is the form the tray error log line shows.
TItemList driveItem(const std::string& unitName, int slot) {
    TItemList item;
    item.port = static_cast<std::uint8_t>(slot);
    item.type = kItemDrive;
    item.driveLetter = "sim:" + simrobot::driveName(unitName, slot);
    item.position = static_cast<std::uint8_t>(slot);
    item.present = true;
    item.name = "Virtual DVD " + std::to_string(slot);
    return item;
}

}  // namespace

void StepLauncher::runAll() {
    while (!m_jobs.empty()) {
        // Each job is moved out and popped before it runs, so a job that starts another only
        // appends to the deque. The loop ends only when no job is left.
        auto job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job();
    }
}

// ports takes references to robot, trays, status, clock and launcher, which are all declared
// before it and so are built first. The log callback appends every line to log.lines.
SimRig::SimRig()
    : trays(makeDeviceTrayOps()),
      robot(std::make_unique<ChannelUnitRobot>(clock)),
      store(fs::dataFolder() / "TRAYBOT.reg", fs::dataFolder() / "Report"),
      ports{*robot,
            *trays,
            status,
            clock,
            [this](std::string_view line) { log.lines.emplace_back(line); },
            launcher} {}

std::shared_ptr<TDTXList> SimRig::addUnit(const SimUnitLayout& layout) {
    const auto model = autoloader::findModel(layout.productId);
    // The state is looked up by name and created on first use, so a second unit with the same name
    // reuses it and overwrites its fields. An unknown product gets no drives, no printer and zero
    // bins.
    simrobot::UnitState& state = m_states[layout.name];
    state.productId = layout.productId;
    state.drives = model ? model->drives : 0;
    state.printer = model && model->printers > 0;
    state.slave = layout.kind == kKindSlave;
    state.robotId = layout.robotId;
    // The input bin is filled with inputDiscs default SimDiscs, 10 unless the layout says
    // otherwise.
    state.input.assign(layout.inputDiscs, simrobot::SimDisc{});
    (void)simrobot::createDrives(layout.name, state.drives);

    auto unit = std::make_shared<TDTXList>();
    unit->productId = layout.productId;
    // The link's time source is the test clock's elapsed milliseconds, so simulated time advances
    // only through sleepFor.
    unit->channel = std::make_unique<RobotChannel>(
        std::make_unique<ControllerLink>(layout.name, state,
                                         [this] { return clock.elapsed.count(); }),
        *unit);
    unit->present = true;
    unit->identified = true;
    unit->ready = true;
    unit->regKeyOpen = true;
    unit->robotId = layout.robotId;
    unit->kind = layout.kind;
    unit->statusText = "READY";
    unit->inBins = model ? model->inBins : 0;
    unit->okBins = model ? model->okBins : 0;
    unit->ngBins = model ? model->ngBins : 0;
    // Each drive's tray is closed before its item is added, so tray checks begin with every tray
    // in.
    for (int slot = 1; slot <= state.drives; ++slot) {
        (void)simdev::VirtualDrive::open(simrobot::driveName(layout.name, slot))->closeTray();
        unit->items.push_back(driveItem(layout.name, slot));
    }
    // The status line is written and the file saved before the unit is listed, so fileStatus reads
    // READY before any action runs.
    setStatusKey(unit->statusLines, layout.robotId, "Status", "READY");
    store.saveStatusFile(*unit);
    units.add(unit);
    return unit;
}

std::string SimRig::fileStatus(const TDTXList& unit) {
    return fileValue(unit, unit.robotId, "Status");
}

std::string SimRig::fileValue(const TDTXList& unit, const std::string& section,
                              const std::string& key) {
    return ini::readString(statusFilePath(store.statusFolder(), unit.robotId), section, key,
                           "<none>");
}

}  // namespace lodestack::traybot::testing
