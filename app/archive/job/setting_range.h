#pragma once
// The job's capacity and split thresholds, which Setting.ini edited by hand can set to
// any number. Small capacities serve small image files and tests, so only what cannot
// work is refused: a capacity of nothing or above the medium's, a threshold below 0 or
// above the capacity.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

struct ArchiveJobRequest;

struct SettingOutsideRange {
    std::string_view section;
    std::string_view key;
    std::int64_t value = 0;
    std::int64_t minimum = 0;
    std::int64_t maximum = 0;
};

// The first of the disc type's capacity and, with splitting on, FileLess and DiscSpace
// that lies outside its range.
std::optional<SettingOutsideRange> settingOutsideRange(const ArchiveJobRequest& request);

// "[Burn] CDSpace", the value, the minimum and the maximum: the arguments of the
// "Archive.stSettingOutOfRange" text.
std::vector<std::string> settingRangeArguments(const SettingOutsideRange& outside);

}  // namespace lodestack::corvath
