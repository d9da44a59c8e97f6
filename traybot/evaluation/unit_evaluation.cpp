/*
 * Runs one evaluation of a unit and returns what it decided. Slots are sorted, then settle decides
 * whether this pass is final or changed anything; a pass that is neither returns before
 * publishing. Otherwise the master model, the slots and status text, the output bins and the file
 * status are published in that order, and the outcome is marked published. The slots and status
 * text are published only when the pass is final or a count changed.
 */
#include "traybot/evaluation/evaluation_steps.h"

#include "platform/virtual/autoloader_models.h"

namespace lodestack::traybot {

namespace {

// kindNow at or above this means a master accepted a slave.
constexpr std::uint8_t kKindOneSlave = 5;

struct Settling {
    bool final = false;
    bool changed = false;
};

// A new unit's configuration counts only once it matches its model, or once its
// time to settle has run out.
Settling settle(UnitFacts& unit, const Slots& slots, const autoloader::ModelRow& model,
                std::uint8_t okNow) {
    Settling result;
    // While settling, a complete configuration ends settling at once. Otherwise the count falls by
    // one per pass: with settleCount 3 and an incomplete configuration, the third pass is final
    // and the two before it publish nothing.
    if (unit.settleCount != 0) {
        const bool printersMatch = slots.printers == model.printers;
        const bool complete =
            (slots.kindNow >= kKindOneSlave && printersMatch) ||
            (slots.kindNow != kKindMaster && slots.writers == model.drives && printersMatch);
        if (complete) {
            unit.settleCount = 0;
            result.final = result.changed = true;
        } else {
            result.final = --unit.settleCount == 0;
        }
        return result;
    }
    // After settling, a pass publishes only if a master's kind, the OK bin count, or the writer or
    // printer count changed.
    result.changed = (slots.kindNow >= kKindMaster && slots.kindNow != unit.kind) ||
                     unit.okBins != okNow || unit.writerCount != slots.writers ||
                     unit.printerCount != slots.printers;
    return result;
}

void publishOutputBins(Publisher& publisher, std::uint8_t okNow) {
    UnitFacts& unit = publisher.unit();
    if (unit.okBins != okNow) {
        unit.okBins = okNow;
        publisher.number("OK_Bin", okNow);
    }
    // A twin-drive unit follows its holder's use mode; a busy unit is left to its worker.
    if (unit.productId == autoloader::kTwinDriveProduct && unit.heldUnitsChainingHere > 0 &&
        !unit.busy) {
        unit.busy = true;
        publisher.outcome().modeSwitch = unit.kind == kKindSlave
                                             ? EvaluationOutcome::ModeSwitch::Use
                                             : EvaluationOutcome::ModeSwitch::Release;
    }
}

void publishFileStatus(Publisher& publisher, bool final) {
    UnitFacts& unit = publisher.unit();
    std::string status = unit.statusText;
    if (unit.motorError) {
        status = "ERROR 001: Motor failure";
    } else if (unit.ready && unit.full && final) {
        status = "FULL";
        // The full wait is raised only while the unit is not already busy.
        if (!unit.busy) {
            unit.busy = true;
            publisher.outcome().fullWait = true;
        }
    }
    publisher.file(unit.robotId, "Status", status);
}

}  // namespace

EvaluationOutcome evaluateUnit(UnitFacts& unit, ChainedFacts& chained) {
    EvaluationOutcome outcome;
    const auto model = autoloader::findModel(unit.productId);
    // An unknown product leaves the unit untouched and the outcome empty.
    if (!model) {
        return outcome;
    }
    Slots slots = sortSlots(unit, chained, *model, outcome);
    // Slaves have no OK bins of their own.
    const std::uint8_t okNow = unit.kind == kKindSlave ? 0 : model->okBins;
    const Settling settling = settle(unit, slots, *model, okNow);
    if (!settling.changed && !settling.final) {
        return outcome;
    }
    Publisher publisher(unit, outcome);
    publishMasterModel(publisher, slots, chained, settling.final);
    // Compared here, before evaluateStatusText stores the new counts. publishSlots must run before
    // evaluateStatusText, since publishing a failed tray moves the drive into a failed slot that
    // the status rules read.
    if (settling.final || slots.writers != unit.writerCount ||
        slots.printers != unit.printerCount) {
        publishSlots(publisher, slots, *model);
        evaluateStatusText(unit, slots, *model);
    }
    publishOutputBins(publisher, okNow);
    publishFileStatus(publisher, settling.final);
    outcome.published = true;
    return outcome;
}

}  // namespace lodestack::traybot
