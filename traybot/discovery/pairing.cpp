/*
 * Pairs unpaired stand-alone drives with waiting units. Each drive's tray is opened in turn, and
 * every waiting unit that still holds no items has its pairing tray sensor polled. The first unit
 * that reads "out" receives the drive at position 1 and is finished at once. The drive loop stops
 * early once no unit waits. Units still waiting afterwards are finished without a drive, and the
 * pairing mark is cleared last.
 */
#include "traybot/discovery/pairing.h"

#include <algorithm>

#include "platform/virtual/autoloader_models.h"
#include "traybot/discovery/unit_publication.h"
#include "traybot/discovery/usb_scan.h"
#include "traybot/robot/sensor_query.h"

namespace lodestack::traybot {

namespace {

// The row is the first tray sensor row of the separate-drive model; the static_assert makes a
// table lacking that model, or its sensor rows, fail to compile.
const autoloader::TraySensorRow& pairingSensorRow() {
    static constexpr auto kRow = autoloader::findModel(autoloader::kSeparateDriveProduct);
    static_assert(kRow && kRow->traySensorRows > 0);
    return kRow->traySensors[0];
}

}  // namespace

void TPairThread::run() {
    TrayOps& trays = m_state.ports.trays;
    for (const TItemList& drive : m_state.unpaired.all()) {
        if (m_waiting.empty()) {
            break;
        }
        // A drive whose tray does not open is skipped and stays unpaired, and no close is sent for
        // it.
        if (!trays.openTray(drive.driveLetter)) {
            continue;
        }
        if (auto unit = unitShowingOpenTray()) {
            giveDrive(*unit, drive);
            finish(*unit);
            std::erase(m_waiting, unit);
        }
        // The tray is closed whether or not a unit claimed the drive.
        trays.closeTray(drive.driveLetter);
    }
    for (const auto& unit : m_waiting) {
        finish(*unit);
    }
    m_waiting.clear();
    m_state.pairingRuns = false;
}

std::shared_ptr<TDTXList> TPairThread::unitShowingOpenTray() {
    const autoloader::TraySensorRow& row = pairingSensorRow();
    for (const auto& unit : m_waiting) {
        {
            std::lock_guard guard(unit->lock);
            // The lock covers only the item check, so the robot exchange below runs without
            // holding the unit's lock.
            if (!unit->items.empty()) {
                continue;
            }
        }
        if (querySensor(*unit->channel, row.traySensor, m_state.ports.clock) == row.trayOut) {
            return unit;
        }
    }
    return nullptr;
}

void TPairThread::giveDrive(TDTXList& unit, const TItemList& drive) {
    auto item = m_state.unpaired.take(drive.model);
    // When take finds no drive of that model, the unit gets nothing, but the caller still finishes
    // it and stops waiting on it.
    if (!item) {
        return;
    }
    item->position = 1;
    std::lock_guard guard(unit.lock);
    unit.items.push_back(std::move(*item));
}

void TPairThread::finish(TDTXList& unit) {
    // The row is shown only on success, while checking is cleared either way so the unit's next
    // check can retry.
    if (m_state.identifier.identify(unit)) {
        showUnitRow(m_state.ports.grid, unit);
    }
    unit.checking = false;
}

}  // namespace lodestack::traybot
