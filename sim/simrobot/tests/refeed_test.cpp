// Discs carried from the output bin back to the input bin: which ones, and the
// order in which the arm then picks them.
#include <gtest/gtest.h>

#include "sim/simrobot/refeed.h"

namespace lodestack::simrobot {
namespace {

SimDisc written(const std::string& image) {
    return SimDisc{5, false, 4'700'372'992, 1000, true, image};
}

std::vector<std::string> images(const std::vector<SimDisc>& stack) {
    std::vector<std::string> names;
    for (const SimDisc& disc : stack) {
        names.push_back(disc.image);
    }
    return names;
}

TEST(Refeed, EveryNthOutputDiscGoesOnTopOfTheInputBin) {
    const struct {
        std::size_t every;
        std::vector<std::string> input;  // bottom to top: the arm picks from the end
        std::vector<std::string> output;
    } cases[] = {
        {1, {"", "d1c1", "d1c2", "d2c1", "d2c2"}, {}},
        {2, {"", "d1c2", "d2c2"}, {"d1c1", "d2c1"}},
        {5, {""}, {"d1c1", "d1c2", "d2c1", "d2c2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.every);
        UnitState state;
        state.input = {SimDisc{}};  // a blank left over
        for (const char* image : {"d1c1", "d1c2", "d2c1", "d2c2"}) {
            state.output.push_back(written(image));
        }
        EXPECT_EQ(refeedOutputBin(state, c.every), c.input.size() - 1);
        EXPECT_EQ(images(state.input), c.input);
        EXPECT_EQ(images(state.output), c.output);
    }
}

}  // namespace
}  // namespace lodestack::simrobot
