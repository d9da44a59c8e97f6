#pragma once
// The disc types as the disc type dialog offers them: their list texts, the label
// of the archive screen, and the speeds a job may use (those of the settings
// screen up to the speed chosen there).

#include <string>
#include <string_view>
#include <vector>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

// "DVD - 4,482 MB"
std::string discTypeItemText(DiscType type, std::int64_t capacityMb);
// "DVD (4,482 MB)"
std::string discTypeLabel(DiscType type, std::int64_t capacityMb);

// The offered speeds from the first up to and including the chosen one; all of
// them when the chosen one is not offered.
std::vector<std::string_view> speedsUpTo(DiscType type, std::string_view chosen);

}  // namespace lodestack::corvath
