/*
 * Parses segment names from the disc and builds the stems and segment names used in the temporary
 * folder. parseSegmentName strips an optional ".end", then requires a three-digit number after the
 * last dot and a usable name before it; the formatting functions put a hash and a number back into
 * the same shape.
 */
#include "tools/unspool/copy/segment_names.h"

#include <cstdio>

#include "platform/text/text.h"

namespace lodestack::unspool {
namespace {

constexpr std::string_view kLastMark = ".end";
constexpr std::size_t kNumberedExtensionLength = 4;  // "." and three digits

bool isUsableFileName(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

std::optional<int> segmentNumber(std::string_view extension) {
    if (extension.size() != kNumberedExtensionLength || extension[0] != '.') {
        return std::nullopt;
    }
    int number = 0;
    for (char c : extension.substr(1)) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        number = number * 10 + (c - '0');
    }
    // ".000" is rejected, so numbers run from 1 to 999; ".042" gives 42.
    return number > 0 ? std::optional<int>(number) : std::nullopt;
}

}  // namespace

std::optional<SegmentName> parseSegmentName(std::string_view name) {
    const bool isLast = name.ends_with(kLastMark);
    const std::string_view numbered =
        isLast ? name.substr(0, name.size() - kLastMark.size()) : name;
    const std::size_t dot = numbered.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const auto number = segmentNumber(numbered.substr(dot));
    const std::string_view fileName = numbered.substr(0, dot);
    if (!number || !isUsableFileName(fileName)) {
        return std::nullopt;
    }
    // The suffix starts at the number's dot in the full name: "big.iso.005.end" gives "big.iso",
    // ".005.end", 5 and last.
    return SegmentName{std::string(fileName), std::string(name.substr(dot)), *number, isLast};
}

std::uint32_t segmentHash(std::string_view text) {
    std::uint32_t sum = 0;
    for (char16_t unit : text::utf8ToUtf16(text)) {
        // Each UTF-16 unit adds its low then high byte, sign-extended: 'a' (0x0061) adds 97 and 0,
        // while a byte of 0xE9 adds 0xFFFFFFE9, that is -23 after wrap-around.
        sum += static_cast<std::uint32_t>(static_cast<std::int8_t>(unit & 0xFF));
        sum += static_cast<std::uint32_t>(static_cast<std::int8_t>(unit >> 8));
    }
    return sum;
}

std::string segmentStem(std::string_view fileName, std::string_view relativePath) {
    return segmentStemWithHash(fileName, segmentHash(relativePath));
}

std::string segmentStemWithHash(std::string_view fileName, std::uint32_t hash) {
    char digits[16];
    // Up to eight hex digits and the terminator fit; a hash of 0x1A2 gives "big.iso.1A2".
    std::snprintf(digits, sizeof digits, "%X", hash);
    return std::string(fileName) + "." + digits;
}

std::string segmentFileName(std::string_view stem, int number, bool last) {
    char digits[16];
    // Numbers below 100 are zero-padded: stem "big.iso.1A2", number 5 and last give
    // "big.iso.1A2.005.end".
    std::snprintf(digits, sizeof digits, ".%03d", number);
    return std::string(stem) + digits + (last ? std::string(kLastMark) : std::string());
}

}  // namespace lodestack::unspool
