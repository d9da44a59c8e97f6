#pragma once
// What of a received text is the command: a leading program word ("TRAYBOT" in any
// case, or a word holding our own file name, such as the path a second start
// forwards) is dropped with the spaces after it.

#include <string>
#include <string_view>

namespace lodestack::traybot {

inline constexpr std::string_view kProgramWord = "TRAYBOT";

// ownFileName: the executable's file name, compared case-sensitively.
std::string commandTextOf(std::string_view received, std::string_view ownFileName);

}  // namespace lodestack::traybot
