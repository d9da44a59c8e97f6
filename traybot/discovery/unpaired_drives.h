#pragma once
// Stand-alone USB 3 drives not yet matched to a unit, each known by its key
// "<hub path>&<port>" (kept in the item's `model`).

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

class UnpairedDrives {
public:
    void add(TItemList drive);
    // Marks the drive with this key present; false when there is none.
    bool markPresent(std::string_view key);
    void markAllAbsent();
    void dropAbsent();
    // Takes the drive out of the list, for its unit.
    std::optional<TItemList> take(std::string_view key);
    std::vector<TItemList> all() const;
    bool empty() const;

private:
    mutable std::mutex m_lock;
    std::vector<TItemList> m_drives;
};

}  // namespace lodestack::traybot
