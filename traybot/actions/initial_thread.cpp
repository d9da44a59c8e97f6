/*
 * Runs the "initial" sequence on one unit. It queries the status, then exercises the robot and
 * trays and marks the unit ready only when every step succeeded. `run` decides between motor
 * error, ready and not ready. `exercise` picks the printer or tray routine, and `finish` writes
 * the status file only when the status text changed, then frees the unit.
 */
#include "traybot/actions/initial_thread.h"

#include "traybot/actions/action_texts.h"
#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

// A reply containing "AT+E" counts as a motor error unless it also contains "AT+E02" or "AT+E03".
// For example, "AT+E01" sets the error and "AT+E02" does not.
bool isMotorErrorReply(std::string_view reply) {
    return reply.find("AT+E") != std::string_view::npos &&
           reply.find("AT+E02") == std::string_view::npos &&
           reply.find("AT+E03") == std::string_view::npos;
}

std::vector<TItemList> slottedDrives(const TDTXList& unit) {
    // The drives are copied under the lock so that the tray moves and exchanges that follow do not
    // hold it.
    std::lock_guard guard(unit.lock);
    std::vector<TItemList> drives;
    for (const TItemList& item : unit.items) {
        if (item.type == kItemDrive && item.present && item.inNumberedSlot()) {
            drives.push_back(item);
        }
    }
    return drives;
}

}  // namespace

void TInitialThread::run() {
    TDTXList& unit = *m_unit;
    // The status text is captured before anything changes, so `finish` can tell whether the file
    // needs rewriting.
    const std::string before = statusTextOf(unit);
    const ExchangeReply reply = m_steps.ports().robot.exchange(unit, kStatusQuery);
    if (isMotorErrorReply(reply.text)) {
        unit.motorError = true;
    } else {
        unit.motorError = false;
        if (reply.complete && exercise()) {
            // The ready text is set only on the change to ready, so a unit that was already ready
            // keeps its current text.
            if (!unit.ready) {
                setStatusText(unit, results::kReady);
                unit.ready = true;
            }
        } else {
            // A robot that stops answering cannot move discs, whatever it did before.
            unit.ready = false;
        }
    }
    // `finish` runs on every path, including motor errors, so the unit is always freed.
    finish(before);
}

bool TInitialThread::exercise() {
    if (m_unit->productId == autoloader::kPrinterUnitProduct) {
        // A printer unit has no drive trays; its output move is its whole exercise.
        return send(kOutputMove) && send(kOutputMoveEnd);
    }
    return exerciseTrays();
}

bool TInitialThread::exerciseTrays() {
    TDTXList& unit = *m_unit;
    const bool slave = isSlave(unit);
    // Twin-drive slaves wrap the whole sequence in `kFlipper00` at the start and `kFlipper02` at
    // the end.
    const bool twinSlave = slave && unit.productId == autoloader::kTwinDriveProduct;
    if (twinSlave && !send(kFlipper00)) {
        return false;
    }
    for (const TItemList& drive : slottedDrives(unit)) {
        // All trays are closed first, without sensor checks, so the open and close passes below
        // start from a known state.
        m_steps.ports().trays.closeTray(drive.driveLetter);
    }
    // Order: reset the arm, open every tray, pick from drive 1, close every tray; the first
    // failure stops the rest.
    if (!send(kResetArm) || !moveTrays(true) || !send(kPickFromDrive1) || !moveTrays(false)) {
        return false;
    }
    const bool singleDriveSlave =
        slave && autoloader::hasFeature(unit.productId, autoloader::kSingleDriveSlave);
    // Single-drive slaves end by putting down at the reject bin; every other unit ends with an arm
    // reset.
    if (!send(singleDriveSlave ? kPutDownAtRejectBin : kResetArm)) {
        return false;
    }
    return !twinSlave || send(kFlipper02);
}

bool TInitialThread::send(const CommandBlock& block) {
    // A step succeeds only when the reply was complete and the unit shows no motor error.
    return m_steps.send(*m_unit, block).has_value();
}

// A tray that does not move sets the unit's status text and ends the sequence.
bool TInitialThread::moveTrays(bool open) {
    for (const TItemList& drive : slottedDrives(*m_unit)) {
        const auto row = traySensorRow(m_unit->productId, drive.position);
        const StepResult step =
            open ? m_steps.openTray(*m_unit, drive, row) : m_steps.closeTray(*m_unit, drive, row);
        // Only a failure with a text sets the status text; a broken sensor read stops the sequence
        // without a text.
        if (step.kind == StepResult::Kind::Failure) {
            setStatusText(*m_unit, step.text);
        }
        if (!step.isOk()) {
            return false;
        }
    }
    return true;
}

void TInitialThread::finish(const std::string& statusBefore) {
    TDTXList& unit = *m_unit;
    if (unit.motorError) {
        setStatusText(unit, results::kMotorFailure);
    } else if (unit.productId == autoloader::kPrinterUnitProduct) {
        // A printer unit that finished without a motor error has its printer faults cleared.
        clearPrinterFaults(unit);
    }
    const std::string status = statusTextOf(unit);
    // The status file is rewritten and saved only when the status text differs from its value
    // before the run.
    if (status != statusBefore) {
        m_steps.ports().status.setStatus(unit, status);
        m_steps.ports().status.save(unit);
    }
    // The unit is freed last, after its status is published.
    unit.busy = false;
}

}  // namespace lodestack::traybot
