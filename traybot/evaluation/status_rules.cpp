/*
 * Chooses a unit's state from its sorted slots and model, and stores it along with the counts.
 * newState tries readiness first, then a rule by model shape: printers only, one drive or two
 * drives. A model with both drives and printers, or a case no rule covers, yields no state and
 * leaves the text unchanged. The ready flag is then taken from whatever text the unit holds, so it
 * follows the text even when no new state was picked.
 */
#include "traybot/evaluation/evaluation_steps.h"
#include "traybot/evaluation/status_texts.h"

namespace lodestack::traybot {

namespace {

using State = std::optional<UnitState>;

// Units without drives: the printers against the model, and a master's slaves.
State printerState(const Slots& slots, unsigned wanted) {
    const unsigned found = slots.printers;
    // kindNow still at kKindMaster means no slave was accepted, so a master in this branch always
    // reports a missing slave, combined with the printer comparison.
    if (slots.kindNow == kKindMaster) {
        return found < wanted    ? states::kNoSlaveNoPrinter
               : found == wanted ? states::kNoSlave
                                 : states::kNoSlaveManyPrinters;
    }
    // A twin-printer unit gets errors; any other unit gets warnings that keep it ready.
    const bool twinPrinter = slots.kindNow == kKindTwinPrinter;
    if (found < wanted) {
        return twinPrinter ? states::kNoPrinter : states::kWarnNoPrinter;
    }
    if (found > wanted) {
        return twinPrinter ? states::kManyPrinters : states::kWarnManyPrinters;
    }
    return std::nullopt;
}

State singleDriveState(const UnitFacts& unit, const Slots& slots) {
    const bool slave = unit.kind == kKindSlave;
    // A slave gets the warning forms, which leave it ready.
    if (slots.writers == 0) {
        return slave ? states::kWarnDriveOffline : states::kDriveOffline;
    }
    if (slots.writers == 1 && slots.failed[0]) {
        return slave ? states::kWarnDriveFailure : states::kDriveFailure;
    }
    return std::nullopt;
}

State twinDriveState(const UnitFacts& unit, const Slots& slots) {
    const auto& [drive1, drive2] = slots.drive;
    const auto& [failed1, failed2] = slots.failed;
    const bool warnsOnly = autoloader::hasFeature(unit.productId, autoloader::kWarnsOnOneDrive);
    switch (slots.writers) {
        case 0:
            return states::kBothOffline;
        case 1:
            // One counted drive in no drive slot gives the offline-plus-failure state if it sits
            // in a failed slot, and no state otherwise.
            if (!drive1 && !drive2) {
                return failed1 || failed2 ? State(states::kOfflineAndFailure) : std::nullopt;
            }
            return warnsOnly ? states::kWarnDriveOffline : states::kDriveOffline;
        case 2:
            if (failed1 && failed2) {
                return states::kBothFailure;
            }
            if ((drive1 && failed2) || (failed1 && drive2)) {
                return warnsOnly ? states::kWarnDriveFailure : states::kDriveFailure;
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool isReady(const Slots& slots, const autoloader::ModelRow& model) {
    const auto& [drive1, drive2] = slots.drive;
    // A printer-only model is ready when its printers match, unless it is a master that took no
    // slave. A drive-only model needs every drive slot filled; failed slots do not count.
    if (slots.kindNow != kKindMaster && model.drives == 0 && slots.printers == model.printers) {
        return true;
    }
    return model.printers == 0 &&
           ((model.drives == 1 && drive1) || (model.drives == 2 && drive1 && drive2));
}

State newState(const UnitFacts& unit, const Slots& slots, const autoloader::ModelRow& model) {
    if (isReady(slots, model)) {
        return states::kReady;
    }
    if (model.drives == 0) {
        return printerState(slots, model.printers);
    }
    if (model.printers == 0 && model.drives == 1) {
        return singleDriveState(unit, slots);
    }
    if (model.printers == 0 && model.drives == 2) {
        return twinDriveState(unit, slots);
    }
    return std::nullopt;
}

}  // namespace

void evaluateStatusText(UnitFacts& unit, const Slots& slots, const autoloader::ModelRow& model) {
    unit.writerCount = static_cast<std::uint8_t>(slots.writers);
    unit.printerCount = static_cast<std::uint8_t>(slots.printers);
    // A motor error only clears ready and keeps the text; the file shows the motor error instead.
    if (unit.motorError) {
        unit.ready = false;
        return;
    }
    if (const State state = newState(unit, slots, model)) {
        unit.statusText = state->text;
    }
    if (const auto ready = readyAfter(unit.statusText)) {
        unit.ready = *ready;
    }
}

}  // namespace lodestack::traybot
