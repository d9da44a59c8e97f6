/*
 * Formats integers with comma thousands separators and turns byte counts into whole megabytes,
 * rounding any partial megabyte up.
 */
#include "app/core/language/numbers.h"

namespace lodestack::corvath {

std::string groupDigits(std::int64_t number) {
    // Unsigned negation, so the smallest int64 keeps all its digits.
    const auto magnitude = static_cast<std::uint64_t>(number);
    const std::string digits = std::to_string(number < 0 ? 0 - magnitude : magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose count of remaining digits is a multiple of three,
        // so "1234567" gets commas before indexes 1 and 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            grouped += ',';
        }
        grouped += digits[i];
    }
    return number < 0 ? "-" + grouped : grouped;
}

std::int64_t megabytesRoundedUp(std::uint64_t bytes) {
    // 1048577 bytes gives 1 + 1 = 2 MB.
    return static_cast<std::int64_t>(bytes / kMegabyteBytes +
                                     (bytes % kMegabyteBytes != 0 ? 1 : 0));
}

}  // namespace lodestack::corvath
