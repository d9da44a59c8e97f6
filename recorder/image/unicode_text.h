#pragma once
// The UTF-8 decoding the image writers need: strict for names (a name that is not
// valid UTF-8 is refused), lenient for labels (a bad byte becomes U+FFFD).

#include <optional>
#include <string>
#include <string_view>

namespace lodestack::image {

std::optional<std::u32string> decodeUtf8Strict(std::string_view utf8);
std::u32string decodeUtf8Lenient(std::string_view utf8);

// UTF-16 code units of code points (surrogate pairs above U+FFFF).
std::u16string toUtf16(std::u32string_view codePoints);

}  // namespace lodestack::image
