// Case-insensitive comparison for the texts the programs compare: keys, choice
// values and option names typed by people, mostly ASCII, sometimes accented.
#include <array>
#include <cstdint>

#include "platform/text/text.h"
#include "platform/text/utf8_step.h"

namespace lodestack::text {
namespace {

// Upper-case ranges and the distance to their lower-case letters. In an alternating
// range upper and lower case take turns (Ā ā Ă ă ...), the first being upper.
struct CaseRange {
    char32_t first;
    char32_t last;
    std::int32_t toLower;
    bool alternating;
};

constexpr std::array<CaseRange, 21> kCaseRanges{{
    {0x0041, 0x005A, 32, false},               // A-Z
    {0x00C0, 0x00D6, 32, false},               // À-Ö
    {0x00D8, 0x00DE, 32, false},               // Ø-Þ
    {0x0100, 0x012F, 1, true},                 // Ā-į
    {0x0132, 0x0137, 1, true},                 // Ĳ-ķ
    {0x0139, 0x0148, 1, true},                 // Ĺ-ň
    {0x014A, 0x0177, 1, true},                 // Ŋ-ŷ
    {0x0178, 0x0178, 0x00FF - 0x0178, false},  // Ÿ
    {0x0179, 0x017E, 1, true},                 // Ź-ž
    {0x0386, 0x0386, 38, false},               // Ά
    {0x0388, 0x038A, 37, false},               // Έ-Ί
    {0x038C, 0x038C, 64, false},               // Ό
    {0x038E, 0x038F, 63, false},               // Ύ-Ώ
    {0x0391, 0x03A1, 32, false},               // Α-Ρ
    {0x03A3, 0x03AB, 32, false},               // Σ-Ϋ
    {0x03C2, 0x03C2, 1, false},                // final ς compares as σ
    {0x0400, 0x040F, 80, false},               // Ѐ-Џ
    {0x0410, 0x042F, 32, false},               // А-Я
    {0x0460, 0x0481, 1, true},                 // Ѡ-ҁ
    {0x048A, 0x04BF, 1, true},                 // Ҋ-ҿ
    {0x04D0, 0x04FF, 1, true},                 // Ӑ-ӿ
}};

char32_t foldCase(char32_t c) {
    for (const auto& range : kCaseRanges) {
        if (c < range.first || c > range.last) {
            continue;
        }
        if (range.alternating && (c - range.first) % 2 != 0) {
            return c;
        }
        return static_cast<char32_t>(static_cast<std::int32_t>(c) + range.toLower);
    }
    return c;
}

// Invalid bytes compare as themselves, never equal to any character.
char32_t foldedAt(std::string_view text, std::size_t& pos) {
    const auto step = detail::decodeUtf8At(text, pos);
    const char32_t raw = static_cast<unsigned char>(text[pos]);
    pos += step.length;
    return step.valid ? foldCase(step.codePoint) : 0x110000 + raw;
}

}  // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    std::size_t posA = 0;
    std::size_t posB = 0;
    while (posA < a.size() && posB < b.size()) {
        if (foldedAt(a, posA) != foldedAt(b, posB)) {
            return false;
        }
    }
    return posA == a.size() && posB == b.size();
}

bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && toLowerAscii(a) == toLowerAscii(b);
}

std::string toLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

}  // namespace lodestack::text
