#pragma once
// Which caller holds a unit: "use" takes it, "release" gives it back, and every
// other action must come from the holder.

#include <optional>
#include <string_view>

#include "traybot/actions/status_store.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

// The refusal, or nothing when the command may go on; "use" and "release" change
// the holder here, published in the registry, the status file and the window row.
std::optional<std::string_view> applyRegistration(CommandInfo& command, StatusStore& status);

// The unit held by no one, as "release" and the caller watch leave it.
void clearHolder(TDTXList& unit, StatusStore& status);

}  // namespace lodestack::traybot
