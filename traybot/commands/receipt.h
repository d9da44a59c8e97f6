#pragma once
// What of a received text is the command: a leading program word ("TRAYBOT" in any
// case, or a word holding our own file name, such as the path a second start
// forwards) is dropped with the spaces after it.

#include <string>
#include <string_view>

#include "platform/bus/bus.h"

namespace lodestack::traybot {

inline constexpr std::string_view kProgramWord = "TRAYBOT";

// The longest command whose every answer fits one bus message: the answer repeats
// the command as its echo, and an error may quote one of its words again. Room is
// left for the program word, the fixed error texts and the message's framing.
inline constexpr std::size_t kMaxCommandText = (bus::kMaxPayload - 1024) / 2;

// ownFileName: the executable's file name, compared case-sensitively.
std::string commandTextOf(std::string_view received, std::string_view ownFileName);

}  // namespace lodestack::traybot
