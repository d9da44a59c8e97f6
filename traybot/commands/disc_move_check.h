#pragma once
// The checks of a disc move against the unit it names: drives given by name become
// numbered drive positions, the source and destination must suit the action, and
// both must lie on the unit or on a unit chained to it.

#include "platform/result.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

// Needs `autoloader` set; fills `fromUnit`, `toUnit` and `unitOffset`.
Result<void> checkDiscMove(CommandInfo& command);

}  // namespace lodestack::traybot
