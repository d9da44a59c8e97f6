/*
 * Decodes UTF-8 into code points and re-encodes code points as UTF-16. decodeOne is the single
 * validator behind both decoders. The strict decoder gives up at its first refusal. The lenient
 * one writes U+FFFD and steps past one byte, so each byte of a broken sequence can become its own
 * replacement.
 */
#include "recorder/image/unicode_text.h"

#include <cstdint>

namespace lodestack::image {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes the sequence at `pos`; returns the code point and advances, or nullopt
// (without advancing) on a malformed, overlong or surrogate sequence.
std::optional<char32_t> decodeOne(std::string_view s, std::size_t& pos) {
    const auto lead = static_cast<std::uint8_t>(s[pos]);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    // The lead byte's high bits give the sequence length and the payload bits it carries. The
    // minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, and is refused.
    std::size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the input is refused before any continuation byte is read.
    if (pos + length > s.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(s[pos + i]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Example: ED A0 80 decodes to 0xD800, a surrogate, and is refused even though its bytes are
    // well formed.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    pos += length;
    return value;
}

}  // namespace

std::optional<std::u32string> decodeUtf8Strict(std::string_view utf8) {
    std::u32string out;
    // There are never more code points than bytes, so this one reservation is enough.
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        auto cp = decodeOne(utf8, pos);
        if (!cp) {
            return std::nullopt;
        }
        out.push_back(*cp);
    }
    return out;
}

std::u32string decodeUtf8Lenient(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        if (auto cp = decodeOne(utf8, pos)) {
            out.push_back(*cp);
        } else {
            out.push_back(kReplacement);
            // decodeOne does not advance on failure, so stepping one byte here is what keeps the
            // loop moving.
            ++pos;
        }
    }
    return out;
}

std::u16string toUtf16(std::u32string_view codePoints) {
    std::u16string out;
    out.reserve(codePoints.size());
    for (char32_t cp : codePoints) {
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // Example: U+1F600 minus 0x10000 is 0xF600, which splits into high 0x3D (giving D83D)
            // and low 0x200 (giving DE00).
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

}  // namespace lodestack::image
