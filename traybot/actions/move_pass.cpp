/*
 * Carries out one leg of a move. A tray leg only opens or closes a drive tray, while a disc leg
 * chains fixed steps across the source and destination. Each step returns false to stop the chain,
 * and `fail` records whether the stop was a failure on the source or destination or a broken
 * exchange. `openDestination` stores the destination drive and sensor row for `closeDestination`
 * and relies on running earlier in the same chain.
 */
#include "traybot/actions/move_pass.h"

#include <chrono>

#include "traybot/actions/action_texts.h"
#include "traybot/actions/unit_facts.h"
#include "traybot/commands/command_texts.h"

namespace lodestack::traybot {

namespace {

constexpr int kPickTries = 3;
// Two-unit passes pause this long before the destination acts.
constexpr std::chrono::milliseconds kBetweenUnits{1500};
using Side = PassOutcome::Side;

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

CommandBlock pickBlock(std::uint16_t productId, std::uint8_t slot) {
    // Two-drive-pick units pick from drive 1 for slot 1 and from drive 2 for any other slot; other
    // units always pick from the tray.
    if (autoloader::hasFeature(productId, autoloader::kTwoDrivePick)) {
        return slot == 1 ? kPickFromDrive1 : kPickFromDrive2;
    }
    return kPickFromTray;
}

}  // namespace

PassOutcome MovePass::run() {
    if (m_leg.action == Action::TrayIn || m_leg.action == Action::TrayOut) {
        // `TrayOut` opens the tray and `TrayIn` closes it.
        return moveTray(m_leg.action == Action::TrayOut);
    }
    return discMove();
}

bool MovePass::fail(PassOutcome& outcome, const StepResult& step, Side side) {
    // A failure with a text is blamed on the given side; any other non-ok step marks the pass
    // broken.
    if (step.kind == StepResult::Kind::Failure) {
        outcome.failedSide = side;
        outcome.text = step.text;
    } else {
        outcome.broken = true;
    }
    return false;
}

bool MovePass::send(TDTXList& unit, const CommandBlock& block) {
    return m_steps.send(unit, block).has_value();
}

PassOutcome MovePass::moveTray(bool open) {
    PassOutcome outcome;
    TDTXList& unit = *m_leg.from;
    const auto drive = findDrive(unit, m_leg.fromNumber, m_leg.unitOffset);
    // A drive that cannot be found counts as broken, not as a failure of either side.
    if (!drive) {
        outcome.broken = true;
        return outcome;
    }
    const auto row = traySensorRow(unit.productId, drive->position);
    const StepResult step =
        open ? m_steps.openTray(unit, *drive, row) : m_steps.closeTray(unit, *drive, row);
    if (!step.isOk()) {
        fail(outcome, step, Side::Source);
    }
    return outcome;
}

PassOutcome MovePass::discMove() {
    PassOutcome outcome;
    const bool fromIn = m_leg.fromPos == Position::In;
    const bool fromDrive = m_leg.fromPos == Position::Cd;
    const bool toDrive = m_leg.toPos == Position::Cd;
    // The steps short-circuit in this order: check the input bin, open the destination tray, set
    // the reject flipper, take from the input bin, pick from the source drive, close the
    // destination, deliver. Steps whose condition does not apply yield true.
    const bool carriedOn = (!fromIn || checkInputBin(outcome)) &&
                           (!toDrive || openDestination(outcome)) && prepareRejectBin() &&
                           (!fromIn || takeFromInputBin(outcome)) &&
                           (!fromDrive || pickFromSourceDrive(outcome)) &&
                           (!toDrive || closeDestination(outcome)) && deliver(outcome);
    // A step that stopped without blaming a side, such as a failed send or unreadable sensor,
    // marks the pass broken.
    if (!carriedOn && outcome.failedSide == Side::None) {
        outcome.broken = true;
    }
    return outcome;
}

// The input bin is checked before the destination is prepared, and the disc taken after.
bool MovePass::checkInputBin(PassOutcome& outcome) {
    TDTXList& from = *m_leg.from;
    const auto model = autoloader::findModel(from.productId);
    // A model without a sensor entry skips the check.
    if (!model) {
        return true;
    }
    const auto empty = m_steps.sensorReads(from, model->inputSensor, model->inputEmpty);
    // An unreadable sensor stops the pass as broken.
    if (!empty) {
        return false;
    }
    if (*empty) {
        return fail(outcome, StepResult::failure(results::kNoDisc), Side::Source);
    }
    return true;
}

bool MovePass::takeFromInputBin(PassOutcome& outcome) {
    TDTXList& from = *m_leg.from;
    if (m_leg.toPos == Position::Pt && kindOf(*m_leg.to) != kKindTwinPrinter) {
        // A printer destination that is not a twin printer uses its own take block, and its reply
        // is not checked for a missing disc.
        return send(from, kTakeFromInputForPrinter);
    }
    const auto reply = m_steps.send(from, kTakeFromInputBin);
    if (!reply) {
        return false;
    }
    // A reply containing "AT+S00" is answered as no disc on the source side.
    return !contains(*reply, "AT+S00") ||
           fail(outcome, StepResult::failure(results::kNoDisc), Side::Source);
}

bool MovePass::openDestination(PassOutcome& outcome) {
    TDTXList& to = *m_leg.to;
    // The drive and row are kept for `closeDestination`, which runs only after this step
    // succeeded.
    m_destinationDrive = findDrive(to, m_leg.toNumber, m_leg.unitOffset);
    if (!m_destinationDrive) {
        return false;
    }
    m_destinationRow = traySensorRow(to.productId, m_destinationDrive->position);
    StepResult step = m_steps.openTray(to, *m_destinationDrive, m_destinationRow);
    if (step.isOk() && m_destinationRow) {
        // An open destination tray that reads its disc sensor as `disc` already holds one, which
        // fails the destination.
        step = m_steps.checkSensor(to, m_destinationRow, m_destinationRow->discSensor,
                                   m_destinationRow->disc, results::kTrayDisc);
    }
    return step.isOk() || fail(outcome, step, Side::Destination);
}

bool MovePass::prepareRejectBin() {
    TDTXList& to = *m_leg.to;
    if (m_leg.toPos != Position::Ng ||
        !autoloader::hasFeature(to.productId, autoloader::kRejectFlipper)) {
        return true;
    }
    // Slaves set the flipper with `kFlipper00` and other units with `kFlipper02`; `deliver` sends
    // the opposite block after the put-down.
    return send(to, isSlave(to) ? kFlipper00 : kFlipper02);
}

bool MovePass::pickFromSourceDrive(PassOutcome& outcome) {
    const auto drive = findDrive(*m_leg.from, m_leg.fromNumber, m_leg.unitOffset);
    if (!drive) {
        return false;
    }
    const auto row = traySensorRow(m_leg.from->productId, drive->position);
    bool taken = false;
    // There are up to three attempts, and the loop ends on the first pick that is taken. With
    // `findsTrayOpen` set, attempt 0 skips opening, while attempts 1 and 2 reopen the tray.
    for (int attempt = 0; attempt < kPickTries && !taken; ++attempt) {
        const bool openFirst = attempt > 0 || !m_leg.findsTrayOpen;
        if (!pickOnce(*drive, row, openFirst, taken, outcome)) {
            return false;
        }
    }
    // If all three attempts run without taking the disc, the pick fails on the source side.
    return taken || fail(outcome, StepResult::failure(results::kPickFailed), Side::Source);
}

bool MovePass::pickOnce(const TItemList& drive, const std::optional<autoloader::TraySensorRow>& row,
                        bool openFirst, bool& taken, PassOutcome& outcome) {
    TDTXList& from = *m_leg.from;
    if (openFirst) {
        StepResult step = m_steps.openTray(from, drive, row);
        if (step.isOk() && row) {
            // An open source tray whose disc sensor reads `empty` fails on the source side with no
            // disc.
            step = m_steps.checkSensor(from, row, row->discSensor, row->empty, results::kNoDisc);
        }
        if (!step.isOk()) {
            return fail(outcome, step, Side::Source);
        }
    }
    if (!send(from, pickBlock(from.productId, drive.position))) {
        return false;
    }
    if (row) {
        const auto picked = m_steps.sensorReads(from, row->pickSensor, row->picked);
        if (!picked) {
            return false;
        }
        taken = *picked;
    } else {
        // Without a sensor row the pick cannot be checked and is assumed taken.
        taken = true;
    }
    // The source tray is closed after every attempt, taken or not, so the next attempt starts by
    // reopening it.
    if (const StepResult step = m_steps.closeTray(from, drive, row); !step.isOk()) {
        return fail(outcome, step, Side::Source);
    }
    if (m_leg.toPos == Position::Cd) {
        const auto reply = m_steps.send(from, kPutIntoOtherDrive);
        if (!reply) {
            return false;
        }
        // A reply containing "AT+S01" after a taken disc is blamed on the destination as no disc.
        if (taken && contains(*reply, "AT+S01")) {
            return fail(outcome, StepResult::failure(results::kNoDisc), Side::Destination);
        }
        return true;
    }
    // A taken disc bound for the reject bin is left for `deliver` to put down; every other case
    // puts down here.
    return (taken && m_leg.toPos == Position::Ng) || send(from, kPutDown);
}

bool MovePass::closeDestination(PassOutcome& outcome) {
    if (m_leg.leavesTrayOpen) {
        return true;
    }
    const StepResult step = m_steps.closeTray(*m_leg.to, *m_destinationDrive, m_destinationRow);
    return step.isOk() || fail(outcome, step, Side::Destination);
}

bool MovePass::deliver(PassOutcome& outcome) {
    TDTXList& to = *m_leg.to;
    if (m_leg.from != m_leg.to) {
        m_steps.ports().clock.sleepFor(kBetweenUnits);
    }
    // Starting a print marks the printer fault flag for that printer and sets the status key to
    // printing. `printStarted` then makes the thread keep the destination busy under watch.
    if (m_leg.toPos == Position::Pt) {
        if (!send(to, kPrintDisc)) {
            return false;
        }
        setPrinterFault(to, m_leg.toNumber, true);
        m_steps.ports().status.setKey(to, "Printer", "PRN_Status", results::kPrinting);
        outcome.printStarted = true;
        return true;
    }
    if (m_leg.toPos == Position::Ok && to.productId == autoloader::kPrinterUnitProduct) {
        if (!send(to, kOutputMove) || !send(to, kOutputMoveEnd)) {
            return false;
        }
        // A disc taken off a printer and output clears that printer's fault flag.
        if (m_leg.fromPos == Position::Pt) {
            setPrinterFault(*m_leg.from, m_leg.fromNumber, false);
        }
        return true;
    }
    if (m_leg.toPos == Position::Ng) {
        if (!autoloader::hasFeature(to.productId, autoloader::kRejectFlipper)) {
            return send(to, kPutDownAtRejectBin);
        }
        // A reject bin with a flipper is served by putting down and then sending the flipper block
        // opposite to the one sent by `prepareRejectBin`.
        return send(to, kPutDown) && send(to, isSlave(to) ? kFlipper02 : kFlipper00);
    }
    // Other destinations are finished by the steps already taken.
    return true;
}

}  // namespace lodestack::traybot
