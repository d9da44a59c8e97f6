#pragma once
// One step of strict UTF-8 decoding, shared by the converters and the escapers.
// Strict means: no overlong forms, no surrogates, nothing above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace lodestack::text::detail {

struct Utf8Step {
    char32_t codePoint;  // meaningful only when valid
    std::size_t length;  // 1 for an invalid byte: each invalid byte stands alone
    bool valid;
};

Utf8Step decodeUtf8At(std::string_view bytes, std::size_t pos);
void appendUtf8(std::string& out, char32_t codePoint);

inline constexpr char32_t kReplacement = 0xFFFD;

}  // namespace lodestack::text::detail
