/*
 * Writes a worker's failure to a unit's status file and restores the file's status text after
 * success.
 */
#include "traybot/actions/outcome_publishing.h"

#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

void publishFailure(StatusStore& status, TDTXList& unit, std::string_view failure) {
    status.setStatus(unit, failure);
    if (!unit.ready) {
        // A ready unit keeps its status text, so `restoreStatus` can later put it back into the
        // file.
        setStatusText(unit, failure);
    }
}

// The file is only set here; the caller saves it when this returns true.
bool restoreStatus(StatusStore& status, TDTXList& unit) {
    const std::string text = statusTextOf(unit);
    if (status.savedStatus(unit) == text) {
        return false;
    }
    status.setStatus(unit, text);
    return true;
}

}  // namespace lodestack::traybot
