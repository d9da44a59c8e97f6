/*
 * Builds the list and label texts of each disc type from its name and grouped capacity, and cuts a
 * type's speed list after the chosen speed.
 */
#include "app/archive/screen/disc_choice.h"

#include <algorithm>

#include "app/core/language/numbers.h"

namespace lodestack::corvath {

std::string discTypeItemText(DiscType type, std::int64_t capacityMb) {
    return std::string(discTypeInfo(type).name) + " - " + groupDigits(capacityMb) + " MB";
}

std::string discTypeLabel(DiscType type, std::int64_t capacityMb) {
    return std::string(discTypeInfo(type).name) + " (" + groupDigits(capacityMb) + " MB)";
}

std::vector<std::string_view> speedsUpTo(DiscType type, std::string_view chosen) {
    auto speeds = speedList(type);
    const auto found = std::find(speeds.begin(), speeds.end(), chosen);
    if (found != speeds.end()) {
        // Erasing from one past the match keeps the chosen speed. With offered speeds A, B and C
        // and B chosen, C is dropped and A and B remain.
        speeds.erase(found + 1, speeds.end());
    }
    return speeds;
}

}  // namespace lodestack::corvath
