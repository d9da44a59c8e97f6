/*
 * Keeps a mutex-guarded list of stand-alone drive items, matched by the key kept in their model
 * field. A scan first marks all of them absent, then marks or adds the ones it sees, and finally
 * drops the absent ones. A pairing takes drives out of the list.
 */
#include "traybot/discovery/unpaired_drives.h"

#include <algorithm>

namespace lodestack::traybot {

void UnpairedDrives::add(TItemList drive) {
    std::lock_guard guard(m_lock);
    m_drives.push_back(std::move(drive));
}

bool UnpairedDrives::markPresent(std::string_view key) {
    std::lock_guard guard(m_lock);
    for (TItemList& drive : m_drives) {
        // Only the first drive with this key is marked; add itself does not reject duplicate keys.
        if (drive.model == key) {
            drive.present = true;
            return true;
        }
    }
    return false;
}

void UnpairedDrives::markAllAbsent() {
    std::lock_guard guard(m_lock);
    for (TItemList& drive : m_drives) {
        drive.present = false;
    }
}

void UnpairedDrives::dropAbsent() {
    std::lock_guard guard(m_lock);
    // Removes every drive not marked present since the last markAllAbsent.
    std::erase_if(m_drives, [](const TItemList& drive) { return !drive.present; });
}

std::optional<TItemList> UnpairedDrives::take(std::string_view key) {
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_drives.begin(), m_drives.end(),
                                    [&](const TItemList& drive) { return drive.model == key; });
    if (found == m_drives.end()) {
        return std::nullopt;
    }
    // The drive is moved out before erase invalidates the iterator.
    TItemList drive = std::move(*found);
    m_drives.erase(found);
    return drive;
}

std::vector<TItemList> UnpairedDrives::all() const {
    std::lock_guard guard(m_lock);
    // Returns a copy, so callers can iterate without holding the lock.
    return m_drives;
}

bool UnpairedDrives::empty() const {
    std::lock_guard guard(m_lock);
    return m_drives.empty();
}

}  // namespace lodestack::traybot
