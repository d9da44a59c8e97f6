#pragma once
// Faults a virtual drive can be told to show. They live in the [Faults] section
// of drive.ini under the same keys simdrive takes on its command line, so the disc
// reader of the restore side honours the same switches:
//   write-fail-at = PERCENT          the write fails once this share is written
//   verify        = fail             verification finds a mismatch
//   stall         = OFFSET:LENGTH[,OFFSET:LENGTH...]   reads there hang first
//   stall-ms      = MILLISECONDS     how long such a read hangs (default 10000)
//   unreadable    = OFFSET:LENGTH[,OFFSET:LENGTH...]   reads there fail (EIO)
//   type-flaps    = yes              the disc type answer changes at every query
// Offsets and lengths are decimal bytes of disc.img.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::simdev {

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool overlaps(std::uint64_t start, std::uint64_t count) const {
        return count > 0 && length > 0 && start < offset + length && offset < start + count;
    }
    bool operator==(const ByteRange&) const = default;
};

inline constexpr std::uint32_t kDefaultStallMs = 10000;

struct DriveFaults {
    std::optional<int> writeFailAtPercent;
    bool verifyFails = false;
    std::vector<ByteRange> stalled;
    std::uint32_t stallMs = kDefaultStallMs;
    std::vector<ByteRange> unreadable;
    bool typeFlaps = false;

    bool operator==(const DriveFaults&) const = default;
};

inline constexpr std::string_view kFaultWriteFailAt = "write-fail-at";
inline constexpr std::string_view kFaultVerify = "verify";
inline constexpr std::string_view kFaultStall = "stall";
inline constexpr std::string_view kFaultStallMs = "stall-ms";
inline constexpr std::string_view kFaultUnreadable = "unreadable";
inline constexpr std::string_view kFaultTypeFlaps = "type-flaps";

// "OFFSET:LENGTH[,OFFSET:LENGTH...]"
Result<std::vector<ByteRange>> parseRanges(std::string_view text);
std::string formatRanges(const std::vector<ByteRange>& ranges);

// Applies one "key=value" setting; an unknown key or a bad value is an error that
// says which and why. Ranges given again add to the ranges already set.
Result<void> applyFaultSetting(DriveFaults& faults, std::string_view key, std::string_view value);

}  // namespace lodestack::simdev
