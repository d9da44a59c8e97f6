#pragma once
// Numbers as every screen, report and log line shows them: grouped in threes, and
// sizes in MB of 1,048,576 bytes (disc capacities, archive and restore sizes).

#include <cstdint>
#include <string>

namespace lodestack::corvath {

inline constexpr std::uint64_t kMegabyteBytes = 1048576;

// 1234567 -> "1,234,567"; -1234 -> "-1,234".
std::string groupDigits(std::int64_t number);

// Bytes in MB, rounded up.
std::int64_t megabytesRoundedUp(std::uint64_t bytes);

}  // namespace lodestack::corvath
