/*
 * Puts ready-made argument texts in place of printf-style placeholders in a format text, in order.
 * fillPlaceholders scans the format one character at a time. placeholderEnd recognises one
 * placeholder as flags, width or precision, length letters and a conversion letter. A '%' that
 * does not end in a known conversion is copied as a plain percent sign.
 */
#include "app/core/language/placeholders.h"

#include <cctype>

namespace lodestack::corvath {

namespace {

constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kLengthLetters = "hlLqjztI";
constexpr std::string_view kConversions = "sSdiuxXfFeEgGcp";

// The end of a placeholder that starts at format[start] == '%', or npos.
std::size_t placeholderEnd(std::string_view format, std::size_t start) {
    // The three skips run in this order, and each accepts zero or more characters: flags, then
    // digits, '.' and '*', then length letters.
    std::size_t i = start + 1;
    auto skip = [&](auto accepts) {
        while (i < format.size() && accepts(static_cast<unsigned char>(format[i]))) {
            ++i;
        }
    };
    skip([](unsigned char c) {
        return kFlags.find(static_cast<char>(c)) != std::string_view::npos;
    });
    skip([](unsigned char c) { return std::isdigit(c) != 0 || c == '.' || c == '*'; });
    skip([](unsigned char c) {
        return kLengthLetters.find(static_cast<char>(c)) != std::string_view::npos || c == '6' ||
               c == '4' || c == '3' || c == '2';  // %I64d, %I32d
    });
    // For "%I64d" nothing is skipped as flags or width, "I64" is skipped as length, and 'd' is the
    // conversion, so the end is start + 5.
    if (i < format.size() && kConversions.find(format[i]) != std::string_view::npos) {
        return i + 1;
    }
    return std::string_view::npos;
}

}  // namespace

std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        const std::size_t end = placeholderEnd(format, i);
        if (end == std::string_view::npos) {
            // A '%' that starts no valid placeholder, such as one followed by 'k', stays literal
            // and scanning goes on at the next character.
            out += '%';
            continue;
        }
        if (next < arguments.size()) {
            out += arguments[next];
        }
        // The counter advances even after the arguments run out, so every later placeholder also
        // becomes empty and none reuses an argument.
        ++next;
        // i moves to the placeholder's last character, and the loop's ++i steps past it.
        i = end - 1;
    }
    return out;
}

}  // namespace lodestack::corvath
