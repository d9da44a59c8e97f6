/*
 * Writes a unit's status keys, status file and registry texts while holding that unit's lock, and
 * reads back the saved Status key of the unit's own section. The registry write also takes the
 * store's registry lock, acquired together with the unit lock by scoped_lock.
 */
#include "platform/ini/ini.h"
#include "traybot/actions/status_store.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot {

void UnitStatusStore::setKey(TDTXList& unit, std::string_view section, std::string_view key,
                             std::string_view value) {
    std::lock_guard guard(unit.lock);
    // An empty section means the unit's own section, named by its robot id.
    setStatusKey(unit.statusLines, section.empty() ? std::string_view(unit.robotId) : section, key,
                 value);
}

void UnitStatusStore::save(TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    m_store.saveStatusFile(unit);
}

std::string UnitStatusStore::savedStatus(const TDTXList& unit) {
    std::string robotId;
    {
        // Only the robot id is read under the lock; the file itself is read after the lock is
        // released.
        std::lock_guard guard(unit.lock);
        robotId = unit.robotId;
    }
    return ini::readString(statusFilePath(m_store.statusFolder(), robotId), robotId, "Status", "");
}

void UnitStatusStore::setRegistry(TDTXList& unit, std::string_view subkey, std::string_view name,
                                  std::string_view value) {
    std::scoped_lock guard(unit.lock, m_registryLock);
    m_store.setText(unit.robotId, name, value, subkey);
}

void UnitStatusStore::updateRow(const TDTXList& unit) {
    m_grid.updateRow(unitRowOf(unit));
}

}  // namespace lodestack::traybot
