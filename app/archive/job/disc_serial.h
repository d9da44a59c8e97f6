#pragma once
// Disc serials: prefix, the counter zero-padded to the number of digits, suffix.

#include <cstdint>
#include <string>

#include "app/core/settings/settings.h"

namespace lodestack::corvath {

// Empty with numbering off; a counter longer than its digits is not cut.
std::string discSerial(const OtherSettings& serials);

// The counter after one disc: one up, or 1 again after the largest number of its
// digits (999 for 3).
std::int64_t nextSerialCounter(const OtherSettings& serials);

}  // namespace lodestack::corvath
