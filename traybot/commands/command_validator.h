#pragma once
// Reading and checking one command before anything is done with it.

#include "platform/result.h"
#include "traybot/commands/command_info.h"
#include "traybot/ports/window_bus.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

// Sets `parsed` on success; the error is the answer text. The first failing check
// wins.
Result<void> validateCommand(CommandInfo& command, const WindowBus& windows,
                             const AutoloaderList& units);

}  // namespace lodestack::traybot
