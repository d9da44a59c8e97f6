#include "traybot/discovery/position_check.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/virtual/autoloader_models.h"
#include "traybot/discovery/unit_publication.h"
#include "traybot/robot/sensor_query.h"

namespace lodestack::traybot {

namespace {

constexpr std::chrono::milliseconds kTrayPause{500};

bool hasDriveSlots(std::uint16_t productId) {
    return productId != autoloader::kPrinterUnitProduct &&
           autoloader::findModel(productId).has_value();
}

// Gives drives of units without slots their final position; true when a drive
// remains to be probed.
bool settleUnprobedDrives(TDTXList& unit) {
    const bool slots = hasDriveSlots(unit.productId);
    bool toProbe = false;
    std::lock_guard guard(unit.lock);
    for (TItemList& item : unit.items) {
        if (item.type != kItemDrive || item.position != kPositionNotProbed) {
            continue;
        }
        if (slots) {
            toProbe = true;
        } else {
            item.position = kPositionNoSlot;
        }
    }
    return toProbe;
}

}  // namespace

void startPositionChecks(DiscoveryState& state) {
    for (const auto& unit : state.units.all()) {
        if (unit->checking) {
            continue;
        }
        const bool toProbe = settleUnprobedDrives(*unit);
        if (!unit->identified || toProbe) {
            unit->checking = true;
            state.ports.tasks.run([&state, unit] { TCheckThread(state, unit).run(); });
        }
    }
}

// Drives are probed only on an identified unit: a robot that cannot be reached
// cannot report a tray, and its drives would lose their slot for good.
void TCheckThread::run() {
    if (!m_unit->identified && m_state.identifier.identify(*m_unit)) {
        showUnitRow(m_state.ports.grid, *m_unit);
    }
    if (m_unit->identified) {
        std::vector<std::pair<std::uint8_t, std::string>> drives;
        {
            std::lock_guard guard(m_unit->lock);
            for (const TItemList& item : m_unit->items) {
                if (item.type == kItemDrive && item.position == kPositionNotProbed) {
                    drives.emplace_back(item.port, item.driveLetter);
                }
            }
        }
        for (const auto& [port, deviceId] : drives) {
            probeDrive(port, deviceId);
        }
    }
    m_unit->checking = false;
}

// A drive whose tray does not open keeps position 251 and is probed after the next
// scan; one that no free slot reports stays open, for the operator to see.
void TCheckThread::probeDrive(std::uint8_t port, const std::string& deviceId) {
    TrayOps& trays = m_state.ports.trays;
    if (!trays.openTray(deviceId)) {
        return;
    }
    const auto model = autoloader::findModel(m_unit->productId);
    if (model->traySensorRows == 0) {
        setPosition(port, 1);
        m_state.ports.clock.sleepFor(kTrayPause);
        trays.closeTray(deviceId);
        return;
    }
    const std::uint8_t slot = slotShowingOpenTray(port);
    if (slot == 0) {
        setPosition(port, kPositionNotInUnit);
        return;
    }
    setPosition(port, slot);
    if (!trays.closeTray(deviceId)) {
        markTrayFault(port);
    }
}

// 0 when no free slot's tray sensor reads "out".
std::uint8_t TCheckThread::slotShowingOpenTray(std::uint8_t port) {
    const auto model = autoloader::findModel(m_unit->productId);
    for (std::uint8_t slot = 1; slot <= model->traySensorRows; ++slot) {
        bool taken = false;
        {
            std::lock_guard guard(m_unit->lock);
            for (const TItemList& item : m_unit->items) {
                taken = taken ||
                        (item.type == kItemDrive && item.port != port && item.position == slot);
            }
        }
        const autoloader::TraySensorRow& row = model->traySensors[slot - 1];
        if (!taken &&
            querySensor(*m_unit->channel, row.traySensor, m_state.ports.clock) == row.trayOut) {
            return slot;
        }
    }
    return 0;
}

template <class Change>
void TCheckThread::changeDrive(std::uint8_t port, Change change) {
    std::lock_guard guard(m_unit->lock);
    for (TItemList& item : m_unit->items) {
        if (item.type == kItemDrive && item.port == port) {
            change(item);
        }
    }
}

void TCheckThread::setPosition(std::uint8_t port, std::uint8_t position) {
    changeDrive(port, [position](TItemList& item) { item.position = position; });
}

void TCheckThread::markTrayFault(std::uint8_t port) {
    changeDrive(port, [](TItemList& item) { item.fault = true; });
}

}  // namespace lodestack::traybot
