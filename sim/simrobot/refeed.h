#pragma once
// Carrying written discs from the output bin back to the input bin, as an operator
// does to read them again: every Nth disc counted from the first one put out (all
// of them for 1) is set on top of what the input bin holds, the last one put out
// on top, so it is picked first. The others stay in the output bin.

#include <cstddef>

#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

// The number of discs moved.
std::size_t refeedOutputBin(UnitState& state, std::size_t every);

}  // namespace lodestack::simrobot
