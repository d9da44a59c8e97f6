/*
 * Frees units whose holding caller can no longer be found. `holderPresent` checks one holder text
 * against the caller windows, and `watchCallers`, called once per cycle, counts consecutive misses
 * per unit. After too many misses in a row, it clears the holder and publishes the change to the
 * status file and the window row.
 */
#include "traybot/actions/caller_watch.h"

#include <mutex>

#include "traybot/actions/registration.h"

namespace lodestack::traybot {

namespace {

// A holder is dropped on the first miss beyond this count, that is, on the 25th miss in a row.
constexpr std::uint8_t kMissesAllowed = 24;

std::string holderOf(const TDTXList& unit) {
    // The holder text is copied under the unit's lock, so the window lookups below run without
    // holding it.
    std::lock_guard guard(unit.lock);
    return unit.application;
}

}  // namespace

bool holderPresent(std::string_view application, const CallerWindows& windows) {
    // A holder text that parses as a handle is judged by its window's title; any other text is
    // looked up as a window title.
    if (const auto handle = bus::parseHandle(application)) {
        const auto title = windows.titleOf(*handle);
        return title && !title->empty();
    }
    return windows.findWindow(application).has_value();
}

void watchCallers(const AutoloaderList& units, const CallerWindows& windows, StatusStore& status) {
    for (const auto& unit : units.all()) {
        const std::string holder = holderOf(*unit);
        if (holder.empty()) {
            continue;
        }
        if (holderPresent(holder, windows)) {
            // Any sighting resets the count, so only consecutive misses add up.
            unit->callerMissCount = 0;
            continue;
        }
        // The counter is reset after the clear, so a later holder of the same unit starts from
        // zero.
        if (++unit->callerMissCount > kMissesAllowed) {
            clearHolder(*unit, status);
            status.save(*unit);
            status.updateRow(*unit);
            unit->callerMissCount = 0;
        }
    }
}

}  // namespace lodestack::traybot
