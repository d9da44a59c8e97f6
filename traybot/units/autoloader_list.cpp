/*
 * Keeps the shared list of autoloader records behind one mutex that every method takes.
 * findByRobotId also takes each unit's own lock while it reads the ID, so the list lock is always
 * taken before a unit lock.
 */
#include "traybot/units/autoloader_list.h"

#include <algorithm>

namespace lodestack::traybot {

void AutoloaderList::add(std::shared_ptr<TDTXList> unit) {
    std::lock_guard guard(m_lock);
    m_units.push_back(std::move(unit));
}

void AutoloaderList::remove(const std::shared_ptr<TDTXList>& unit) {
    std::lock_guard guard(m_lock);
    // Removes every entry holding this same pointer; a record not in the list leaves the list
    // unchanged.
    std::erase(m_units, unit);
}

std::shared_ptr<TDTXList> AutoloaderList::findByRobotId(std::string_view robotId) const {
    std::lock_guard guard(m_lock);
    for (const auto& unit : m_units) {
        std::lock_guard unitGuard(unit->lock);
        // A unit not yet identified has no ID and answers to none.
        if (!unit->robotId.empty() && unit->robotId == robotId) {
            return unit;
        }
    }
    return nullptr;
}

std::vector<std::shared_ptr<TDTXList>> AutoloaderList::all() const {
    std::lock_guard guard(m_lock);
    // Returns a copy, so callers can walk the units without the list lock and keep each record
    // alive while they hold it.
    return m_units;
}

void AutoloaderList::clear() {
    std::lock_guard guard(m_lock);
    m_units.clear();
}

}  // namespace lodestack::traybot
