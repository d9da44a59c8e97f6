#pragma once
// Which write speeds a recorder accepts for the disc class, and which one the
// speed text asks for.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/media/disc_types.h"
#include "recorder/recorder.h"

namespace lodestack::kilnwrite {

struct SpeedTable {
    std::span<const std::uint32_t> candidates;  // KB/s, probed in this order
    std::uint32_t unit;                         // KB/s of 1x
};

// CD, DVD (and DVD DL), BD (and the BD DL and BD XL selections).
const SpeedTable& speedTableFor(media::DiscClass discClass);

// Sets each candidate above the last accepted speed and keeps what the drive then
// reports, once each, in the order found.
std::vector<std::uint32_t> probeSpeeds(recorder::Recorder& recorder, const SpeedTable& table);

// "MAX" (any case), a text not ending in X/x, or a leading number of 0 ask for the
// highest speed; "8X" asks for the highest accepted speed within 10 KB/s of 8 x unit,
// else the lowest. `speeds` is not empty.
std::uint32_t chooseSpeed(std::string_view speedText, const std::vector<std::uint32_t>& speeds,
                          std::uint32_t unit);

}  // namespace lodestack::kilnwrite
