#pragma once
// How a worker's outcome reaches a unit's status file: a failure is shown in the
// file (and becomes the status text of a unit that is not ready); after a success
// a file that still shows an older failure gets the status text back.

#include <string_view>

#include "traybot/actions/status_store.h"

namespace lodestack::traybot {

void publishFailure(StatusStore& status, TDTXList& unit, std::string_view failure);

// True when the file's Status differed from the status text and was rewritten.
bool restoreStatus(StatusStore& status, TDTXList& unit);

}  // namespace lodestack::traybot
