#pragma once
// The entry of quarryall and quarryone: the console mode when the command line
// asks for it (--query), otherwise the window, searching the location given on
// the command line or sent later by a path message.

#include "siblings/quarry/window/quarry_window.h"

namespace lodestack::quarry {

int runQuarry(QuarryMode mode, int argc, char** argv);

}  // namespace lodestack::quarry
