/*
 * Moves the discs at positions every, 2×every, … (counting from 1) onto the end of the input bin,
 * in output order, and keeps the rest in place. every must be nonzero.
 */
#include "sim/simrobot/refeed.h"

#include <utility>

namespace lodestack::simrobot {

std::size_t refeedOutputBin(UnitState& state, std::size_t every) {
    std::vector<SimDisc> staying;
    std::size_t moved = 0;
    for (std::size_t i = 0; i < state.output.size(); ++i) {
        if ((i + 1) % every == 0) {
            state.input.push_back(std::move(state.output[i]));
            ++moved;
        } else {
            staying.push_back(std::move(state.output[i]));
        }
    }
    state.output = std::move(staying);
    return moved;
}

}  // namespace lodestack::simrobot
