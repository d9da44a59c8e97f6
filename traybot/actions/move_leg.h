#pragma once
// One pass of a disc move, and the passes a move is made of: units whose disc
// cannot go straight to its destination move it through one of their drives.

#include <cstdint>
#include <memory>
#include <vector>

#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

struct MoveLeg {
    Action action = Action::None;
    std::shared_ptr<TDTXList> from;
    std::shared_ptr<TDTXList> to;
    Position fromPos = Position::None;
    Position toPos = Position::None;
    unsigned fromNumber = 0;
    unsigned toNumber = 0;
    unsigned unitOffset = 0;      // drives of the units before the one addressed
    bool leavesTrayOpen = false;  // first pass: its destination drive is the way through
    bool findsTrayOpen = false;   // second pass: its source drive is already open
};

std::vector<MoveLeg> planMove(const CommandInfo& command);

}  // namespace lodestack::traybot
