#pragma once
// The controller's end of the simulated robot link: a listening AF_UNIX stream socket.
// Each 8 bytes from the host are one command block; each reply chunk goes back as one
// length byte (1 to 64) and the chunk's bytes. One host is served at a time; a new
// connection replaces the old one, as a restarted traybot's would.

#include <atomic>
#include <string>

#include "platform/result.h"

namespace lodestack::simrobot {

// Serves the unit until `stop` becomes true; the unit's state is loaded, changed and
// saved around every block, so control commands may change it in between.
Result<void> serveUnit(const std::string& unit, const std::atomic<bool>& stop);

}  // namespace lodestack::simrobot
