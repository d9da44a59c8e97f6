// UTF-8 and UTF-16 conversions. Every decoder here accepts any input: what cannot be
// decoded becomes U+FFFD, never a crash or a silently dropped character.
#include "platform/text/text.h"
#include "platform/text/utf8_step.h"

#include <array>

namespace lodestack::text {
namespace detail {
namespace {

// A continuation byte has the form 10xxxxxx, that is 0x80 to 0xBF.
bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The allowed range of the second byte for each lead byte keeps out overlong forms,
// surrogates and code points above U+10FFFF.
struct LeadRule {
    // The range of lead bytes this rule covers.
    unsigned char leadLow;
    unsigned char leadHigh;
    // The total length of the sequence in bytes, lead included.
    std::size_t length;
    // The allowed range of the byte right after the lead.
    unsigned char secondLow;
    unsigned char secondHigh;
};

// Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF match no rule and are rejected. E0 needs A0 or above to
// refuse overlong forms below U+0800. ED stops at 9F to refuse surrogates. F4 stops at 8F to stay
// at or below U+10FFFF.
constexpr std::array<LeadRule, 8> kLeadRules{{
    {0xC2, 0xDF, 2, 0x80, 0xBF},
    {0xE0, 0xE0, 3, 0xA0, 0xBF},
    {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F},
    {0xEE, 0xEF, 3, 0x80, 0xBF},
    {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF},
    {0xF4, 0xF4, 4, 0x80, 0x8F},
}};

// A linear search over the eight rules; nullptr means the byte cannot start a sequence.
const LeadRule* leadRule(unsigned char lead) {
    for (const auto& rule : kLeadRules) {
        if (lead >= rule.leadLow && lead <= rule.leadHigh) {
            return &rule;
        }
    }
    return nullptr;
}

}  // namespace

// Needs pos < bytes.size(). Every failure reports length 1, so the caller moves on by one byte and
// each bad byte gets its own replacement or escape.
Utf8Step decodeUtf8At(std::string_view bytes, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    const LeadRule* rule = leadRule(lead);
    // The length check comes first, so the reads below stay inside bytes.
    if (rule == nullptr || pos + rule->length > bytes.size()) {
        return {kReplacement, 1, false};
    }
    const auto second = static_cast<unsigned char>(bytes[pos + 1]);
    if (second < rule->secondLow || second > rule->secondHigh) {
        return {kReplacement, 1, false};
    }
    // Keeps the lead's payload bits: the mask is 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4. For
    // C3 A9: 0xC3 & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
    char32_t codePoint = lead & (0xFF >> (rule->length + 1));
    for (std::size_t i = 1; i < rule->length; ++i) {
        const auto next = static_cast<unsigned char>(bytes[pos + i]);
        // The second byte already passed the range check, so only a later byte can fail here.
        if (!isContinuation(next)) {
            return {kReplacement, 1, false};
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    return {codePoint, rule->length, true};
}

// Picks the form by the size of the code point. For example, 0x20AC is below 0x10000 and gives E2
// 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace detail

// Stops at the first invalid sequence; an empty input is valid.
bool isValidUtf8(std::string_view bytes) {
    for (std::size_t pos = 0; pos < bytes.size();) {
        const auto step = detail::decodeUtf8At(bytes, pos);
        if (!step.valid) {
            return false;
        }
        pos += step.length;
    }
    return true;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    // Every byte gives at most one unit (a 4-byte sequence gives two), so the units
    // are written in place and the string is cut to length once.
    std::u16string out(utf8.size(), u'\0');
    std::size_t used = 0;
    for (std::size_t pos = 0; pos < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[pos]);
        // ASCII bytes skip decodeUtf8At; each is its own unit.
        if (byte < 0x80) {
            out[used++] = byte;
            ++pos;
            continue;
        }
        const auto step = detail::decodeUtf8At(utf8, pos);
        pos += step.length;
        if (step.codePoint >= 0x10000) {
            // For U+1F600: offset 0xF600 gives the high unit 0xD800 | 0x3D = 0xD83D and the low
            // unit 0xDC00 | 0x200 = 0xDE00.
            const char32_t offset = step.codePoint - 0x10000;
            out[used++] = static_cast<char16_t>(0xD800 | (offset >> 10));
            out[used++] = static_cast<char16_t>(0xDC00 | (offset & 0x3FF));
        } else {
            out[used++] = static_cast<char16_t>(step.codePoint);
        }
    }
    // Cuts off the units that were reserved but not used.
    out.resize(used);
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // Pairs only a high surrogate followed by a low one. A lone high gives U+FFFD, and the
        // unit after it is handled in the next iteration.
        if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            const char32_t codePoint =
                0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(utf16[i + 1]) - 0xDC00);
            detail::appendUtf8(out, codePoint);
            ++i;
        } else {
            // A surrogate that is not part of a pair becomes U+FFFD; every other unit is its own
            // code point.
            detail::appendUtf8(out, high || low ? detail::kReplacement : char32_t(unit));
        }
    }
    return out;
}

}  // namespace lodestack::text
