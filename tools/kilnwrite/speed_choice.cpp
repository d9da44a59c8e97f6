/*
 * Maps a disc class to a table of candidate write speeds, asks a recorder which of them it
 * accepts, and turns a speed text into one of the accepted speeds. probeSpeeds must run before
 * chooseSpeed, because chooseSpeed only picks from the list probeSpeeds returns. It takes the
 * list's last entry for a highest-speed request and searches from the end for an "NX" request, so
 * it needs that list to be non-empty.
 */
#include "tools/kilnwrite/speed_choice.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/text/text.h"

namespace lodestack::kilnwrite {

namespace {

// Each table rises strictly and begins with its own unit value, so probing starts at the table's
// unit and walks upward.
constexpr std::array<std::uint32_t, 18> kCdSpeeds{176,  353,  387,  528,  706,  1056,
                                                  1400, 1760, 2112, 2800, 3250, 4224,
                                                  5632, 6336, 7040, 7744, 8448, 9152};
constexpr std::array<std::uint32_t, 15> kDvdSpeeds{1385,  2770,  3324,  4155,  5540,
                                                   6925,  8310,  11080, 13850, 16620,
                                                   22160, 24930, 27700, 30470, 33240};
constexpr std::array<std::uint32_t, 14> kBdSpeeds{4495,  8991,  13485, 17980, 22475, 26970, 31465,
                                                  35960, 40455, 44950, 49445, 53940, 58435, 62930};

const SpeedTable kCdTable{kCdSpeeds, 176};
const SpeedTable kDvdTable{kDvdSpeeds, 1385};
const SpeedTable kBdTable{kBdSpeeds, 4495};

// Lets a speed up to 10 KB/s above the wanted figure still count as a match in chooseSpeed.
constexpr std::uint32_t kSpeedTolerance = 10;  // KB/s

// The decimal fraction at the start of the text ("2.4X" -> 2.4), 0 when none.
double leadingNumber(std::string_view text) {
    double value = 0;
    std::size_t i = 0;
    // A sign is read only as the first character. For example, "-1.5x" gives -1.5, and "x8" gives
    // 0 because no digit follows the start.
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) {
        ++i;
    }
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            value += (text[i] - '0') * scale;
        }
    }
    return negative ? -value : value;
}

}  // namespace

const SpeedTable& speedTableFor(media::DiscClass discClass) {
    switch (discClass) {
        case media::DiscClass::Cd:
            return kCdTable;
        case media::DiscClass::Dvd:
        case media::DiscClass::DvdDl:
            return kDvdTable;
        // Every class other than Cd, Dvd and DvdDl gets the BD table.
        default:
            return kBdTable;
    }
}

std::vector<std::uint32_t> probeSpeeds(recorder::Recorder& recorder, const SpeedTable& table) {
    std::vector<std::uint32_t> speeds;
    std::uint32_t last = 0;
    for (std::uint32_t candidate : table.candidates) {
        // last starts at 0, so the first candidate is always tried. After that, a candidate is
        // skipped unless it is above the last candidate tried or the last speed reported.
        if (candidate <= last) {
            continue;
        }
        // last is raised before the attempt, so a candidate the drive refuses still moves the
        // floor past itself.
        last = candidate;
        if (!recorder.setSpeeds(recorder::kHighestReadSpeed, candidate)) {
            continue;
        }
        const auto current = recorder.speeds();
        if (!current) {
            continue;
        }
        // The drive may report a speed other than the one asked for. With candidates 1400 and
        // 1760, asking for 1400 and reading back 1760 stores 1760 and then skips the 1760
        // candidate.
        last = current->writeKBps;
        if (std::find(speeds.begin(), speeds.end(), last) == speeds.end()) {
            speeds.push_back(last);
        }
    }
    return speeds;
}

std::uint32_t chooseSpeed(std::string_view speedText, const std::vector<std::uint32_t>& speeds,
                          std::uint32_t unit) {
    const double number = leadingNumber(speedText);
    const bool highest = text::equalsIgnoreCase(speedText, "MAX") || speedText.empty() ||
                         (speedText.back() != 'X' && speedText.back() != 'x') || number == 0;
    if (highest) {
        // Takes the last speed found, not the largest value in the list.
        return speeds.back();
    }
    // With "8X" and unit 176, wanted is floor(1408) = 1408. Against the speeds {1400, 1760}, the
    // search from the end rejects 1760 (1750 > 1408) and returns 1400 (1390 <= 1408).
    const double wanted = std::floor(number * unit);
    for (auto it = speeds.rbegin(); it != speeds.rend(); ++it) {
        if (static_cast<double>(*it) - kSpeedTolerance <= wanted) {
            return *it;
        }
    }
    // This is reached when every speed is too high, including every case of a negative number such
    // as "-2X".
    return speeds.front();
}

}  // namespace lodestack::kilnwrite
