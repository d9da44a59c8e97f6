/*
 * Measures names and whole paths on the disc against the byte limits of the disc format, reporting
 * the first one that is exceeded.
 */
#include "tools/common/disc_limits.h"

#include "platform/text/text.h"

namespace lodestack::tools {

std::size_t discNameBytes(std::string_view utf8Name) {
    const std::u16string units = text::utf8ToUtf16(utf8Name);
    bool narrow = true;
    for (const char16_t unit : units) {
        // A single unit above 0xFF makes the whole name two bytes per unit: "café" is 4 units, 1 +
        // 4 = 5 bytes; "日本" is 2 wide units, 1 + 4 = 5 bytes.
        narrow = narrow && unit <= 0xFF;
    }
    return 1 + (narrow ? units.size() : 2 * units.size());
}

std::optional<std::string> discPathProblem(std::string_view discPath) {
    // The whole path is checked first, before any of its names.
    if (discPath.size() > kMaxDiscPathBytes) {
        return "path longer than " + std::to_string(kMaxDiscPathBytes) + " bytes";
    }
    while (!discPath.empty()) {
        const std::size_t slash = discPath.find('/');
        const std::string_view name = discPath.substr(0, slash);
        if (discNameBytes(name) > kMaxDiscNameBytes) {
            return "name \"" + std::string(name) +
                   "\" longer than a disc can hold (254 Latin-1 or 127 other characters)";
        }
        // Each pass cuts one name off the front; "a/b/" ends with the empty rest after "b".
        discPath =
            slash == std::string_view::npos ? std::string_view{} : discPath.substr(slash + 1);
    }
    return std::nullopt;
}

}  // namespace lodestack::tools
