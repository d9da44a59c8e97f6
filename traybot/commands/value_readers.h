#pragma once
// The values that need more than copying: positions (with the drive argument of
// trayin and trayout) and raw robot commands. Failures carry the answer text.

#include <string_view>

#include "platform/result.h"
#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

enum class PositionRole { From, To, Drive };

// A drive word is kept as it stands; otherwise a two-letter prefix and a number
// from 1 to 255. The drive argument fills both source and destination.
Result<void> readPosition(CommandInfo& command, PositionRole role, std::string_view word);

// "AT+" (any case), the command letter as typed, and up to two decimal digits that
// are read as one hexadecimal byte ("99" gives 0x99).
Result<void> readRawCommand(CommandInfo& command, std::string_view word);

}  // namespace lodestack::traybot
