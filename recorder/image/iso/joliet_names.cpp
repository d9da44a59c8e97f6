/*
 * Checks every node name of a disc tree against what a Joliet tree holds unchanged and returns an
 * error naming the first path that fails. Each name is decoded as strict UTF-8, then each code
 * point is tested, then the code point count is compared with kLongestJolietName; the first of
 * these reasons to fail is the one reported.
 */
#include "recorder/image/iso/joliet_names.h"

#include <string>
#include <string_view>

#include "recorder/image/unicode_text.h"

namespace lodestack::image::iso {
namespace {

bool jolietHolds(char32_t c) {
    constexpr std::u32string_view kRefused = U"*/:;?\\";
    // Allows U+0020 through U+FFFF except the six listed characters, so control characters and
    // anything above the Basic Multilingual Plane are refused.
    return c >= U' ' && c <= 0xFFFF && kRefused.find(c) == std::u32string_view::npos;
}

// Why the name would change, or empty when it stays as it is.
std::string changeOf(const std::string& name) {
    const auto codePoints = decodeUtf8Strict(name);
    if (!codePoints) {
        return "not valid UTF-8";
    }
    for (const char32_t c : *codePoints) {
        if (!jolietHolds(c)) {
            return "Joliet cannot hold a control character, one of * / : ; ? \\ or a character "
                   "above U+FFFF";
        }
    }
    // Counts code points, not bytes: 103 two-byte characters (206 bytes) still pass.
    if (codePoints->size() > kLongestJolietName) {
        return "longer than the " + std::to_string(kLongestJolietName) +
               " characters a Joliet name holds";
    }
    return {};
}

}  // namespace

Result<void> checkJolietNames(const DiscTree& tree) {
    // Index 0 is never checked.
    for (std::uint32_t i = 1; i < tree.nodes.size(); ++i) {
        if (const std::string change = changeOf(tree.nodes[i].name); !change.empty()) {
            return makeError("disc path \"" + tree.pathOf(i) + "\": " + change +
                             "; its checksum line would name a file the disc does not have");
        }
    }
    return {};
}

}  // namespace lodestack::image::iso
