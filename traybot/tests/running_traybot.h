#pragma once
// The real programs side by side: a simrobot unit named "unit" running as its own
// process and a traybot started from the program folder, as the process tests use them.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bus/bus.h"

namespace lodestack::traybot::testing {

// Creates and starts the unit (product 0x0923, the given robot ID and any further
// create options), then starts traybot; its window, or nullopt when a step failed.
std::optional<bus::Handle> startTraybotWithUnit(std::string_view robotId,
                                                const std::vector<std::string>& createOptions = {});

// The unit's status file as traybot last wrote it; empty while there is none.
std::string statusFileText(std::string_view robotId);

}  // namespace lodestack::traybot::testing
