/*
 * Polls a unit's sensors once a second after the caller was answered, until the print ends or the
 * full bin is cleared, and then frees the unit. A failed sensor read or status exchange frees it
 * as offline instead. Each loop also ends once the launcher is stopping.
 */
#include "traybot/actions/unit_watch.h"

#include <chrono>

#include "traybot/actions/action_texts.h"
#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

constexpr std::chrono::milliseconds kWatchPause{1000};
constexpr std::uint8_t kPrintingSensor = 12;
constexpr std::uint8_t kBinClearedSensor = 15;

// The full condition holds while the status reply still carries either of these codes.
bool fullConditionPersists(std::string_view reply) {
    return reply.find("{E0002}") != std::string_view::npos ||
           reply.find("{E0003}") != std::string_view::npos;
}

void endOffline(WorkerPorts& ports, TDTXList& unit) {
    ports.status.setStatus(unit, results::kOffline);
    ports.status.save(unit);
    unit.busy = false;
}

void waitOutPrint(WorkerPorts& ports, TDTXList& unit) {
    while (!ports.launcher.stopping()) {
        const auto printing = ports.robot.querySensor(unit, kPrintingSensor);
        if (!printing) {
            endOffline(ports, unit);
            return;
        }
        if (*printing == '0') {
            ports.status.setKey(unit, "Printer", "PRN_Status", results::kDone);
            ports.status.save(unit);
            unit.busy = false;
            return;
        }
        ports.clock.sleepFor(kWatchPause);
    }
}

}  // namespace

void waitOutFullBin(WorkerPorts& ports, TDTXList& unit) {
    while (!ports.launcher.stopping()) {
        const auto cleared = ports.robot.querySensor(unit, kBinClearedSensor);
        if (!cleared) {
            endOffline(ports, unit);
            return;
        }
        // A '0' means the bin is not cleared yet; only another value leads on to the status query.
        if (*cleared == '0') {
            ports.clock.sleepFor(kWatchPause);
            continue;
        }
        // A cleared sensor is confirmed by a status query. If the reply still shows a full code,
        // the loop reads the sensor again at once, without a pause.
        const ExchangeReply reply = ports.robot.exchange(unit, kStatusQuery, kReplyCapacitySmall);
        if (!reply.complete) {
            endOffline(ports, unit);
            return;
        }
        if (!fullConditionPersists(reply.text)) {
            // The saved status goes back to the unit's own status text.
            ports.status.setStatus(unit, statusTextOf(unit));
            ports.status.save(unit);
            unit.full = false;
            unit.busy = false;
            return;
        }
    }
}

void watchAfterAnswer(WorkerPorts& ports, const std::shared_ptr<TDTXList>& unit,
                      const std::shared_ptr<TDTXList>& alsoFree) {
    // The first pause comes before any sensor is read.
    ports.clock.sleepFor(kWatchPause);
    if (unit->productId == autoloader::kPrinterUnitProduct) {
        waitOutPrint(ports, *unit);
    } else {
        waitOutFullBin(ports, *unit);
    }
    // The source of the move is freed only after the wait, whichever way the wait ended.
    if (alsoFree) {
        alsoFree->busy = false;
    }
}

}  // namespace lodestack::traybot
