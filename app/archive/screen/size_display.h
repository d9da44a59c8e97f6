#pragma once
// What the archive screen shows about its sources: megabytes, discs, and how full
// the last disc is.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/core/language/numbers.h"

namespace lodestack::corvath {

struct SizeFigures {
    std::uint64_t sizeMb = 0;  // rounded up
    std::uint64_t discs = 0;   // rounded up
    std::uint64_t restMb = 0;  // on the last disc
    std::uint64_t capacityMb = 0;
    int lastDiscPercent = 0;  // pbFilePos
};

SizeFigures sizeFigures(std::uint64_t totalBytes, std::uint64_t capacityMb);

// stFileSize: "%s MB / %s MB" with the rest and the capacity.
std::string fillText(const SizeFigures& figures);
// stCalcFileSize: the language format filled with files, megabytes and discs.
std::string countText(std::string_view format, std::uint64_t files, const SizeFigures& figures);

}  // namespace lodestack::corvath
