#pragma once
// The job's capacity and split thresholds against the limits the settings screen
// enforces: Setting.ini edited by hand can hold any number.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

struct ArchiveJobRequest;

struct SettingOutsideRange {
    const IntegerKey& key;
    std::int64_t value = 0;
};

// The first of the disc type's capacity and, with splitting on, FileLess and DiscSpace
// that lies outside its key's range.
std::optional<SettingOutsideRange> settingOutsideRange(const ArchiveJobRequest& request);

// "[Burn] CDSpace", the value, the minimum and the maximum: the arguments of the
// "Archive.stSettingOutOfRange" text.
std::vector<std::string> settingRangeArguments(const SettingOutsideRange& outside);

}  // namespace lodestack::corvath
