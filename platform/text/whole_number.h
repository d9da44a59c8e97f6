#pragma once
// A number that is the whole of a text: no sign where T has none, no spaces, no
// trailing characters, and a value T can hold.

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace lodestack::text {

template <class T>
std::optional<T> parseWhole(std::string_view text, int base = 10) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace lodestack::text
