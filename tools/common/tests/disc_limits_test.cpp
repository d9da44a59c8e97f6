#include "tools/common/disc_limits.h"

#include <gtest/gtest.h>

namespace lodestack::tools {
namespace {

// "d/d/.../f" of exactly the given length.
std::string deepPath(std::size_t bytes) {
    std::string path;
    while (path.size() + 2 < bytes) {
        path += "d/";
    }
    return path + std::string(bytes - path.size(), 'f');
}

TEST(DiscLimits, NamesAndPathsAtAndBeyondWhatADiscHolds) {
    const std::string latin254(254, 'a');
    std::string wide127;
    for (int i = 0; i < 127; ++i) {
        wide127 += "\xE2\x82\xAC";  // U+20AC takes two bytes on the disc
    }
    const struct {
        std::string path;
        bool fits;
    } cases[] = {
        {"home/" + latin254, true},
        {"home/" + latin254 + "b", false},
        {latin254 + "b/x", false},  // a folder name counts as well
        {wide127, true},
        {wide127 + "a", false},  // one wide character makes every character wide
        {deepPath(kMaxDiscPathBytes), true},
        {deepPath(kMaxDiscPathBytes + 1), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!discPathProblem(c.path).has_value(), c.fits) << c.path.substr(0, 80);
    }
}

}  // namespace
}  // namespace lodestack::tools
