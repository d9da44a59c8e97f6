#pragma once
// traybot runs once per user: a later start hands its command line to the window
// titled "TRAYBOT:" and ends; "--show" brings that window forward instead (the way
// to it on a desktop without a system tray).

#include <string>
#include <string_view>
#include <vector>

#include "platform/bus/single_instance.h"

namespace lodestack::traybot {

inline constexpr std::string_view kWindowTitle = "TRAYBOT:";
inline constexpr std::string_view kShowArgument = "--show";

// arguments: the whole command line, program word first.
bool asksToShow(const std::vector<std::string>& arguments);

bus::StartDecision decideStart(const std::vector<std::string>& arguments);

}  // namespace lodestack::traybot
