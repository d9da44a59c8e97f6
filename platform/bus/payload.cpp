// Copy-data payloads: u32 count, then per string u32 byte length and the bytes.
#include <cstdint>

#include "platform/bus/bus.h"
#include "platform/bus/wire.h"

namespace lodestack::bus {

using detail::getLittleEndian;
using detail::putLittleEndian;

// Example: {"ab"} gives count 1, length 2, then "ab": 4 + 4 + 2 = 10 bytes.
std::string encodeStrings(const std::vector<std::string>& strings) {
    std::string payload;
    putLittleEndian(payload, static_cast<std::uint32_t>(strings.size()));
    for (const auto& text : strings) {
        putLittleEndian(payload, static_cast<std::uint32_t>(text.size()));
        payload += text;
    }
    return payload;
}

// Returns nullopt when the count word, any length word or any string's bytes run past the end; a
// count of 0 in exactly four bytes gives an empty vector.
std::optional<std::vector<std::string>> decodeStrings(std::string_view payload) {
    constexpr std::size_t kLengthSize = sizeof(std::uint32_t);
    if (payload.size() < kLengthSize) {
        return std::nullopt;
    }
    // Each remove_prefix keeps the view starting at the next unread word, so every read takes the
    // front of the view.
    const auto count = getLittleEndian<std::uint32_t>(payload);
    payload.remove_prefix(kLengthSize);
    std::vector<std::string> strings;
    // The count is not trusted for reserving: every string needs its length word.
    for (std::uint32_t i = 0; i < count; ++i) {
        if (payload.size() < kLengthSize) {
            return std::nullopt;
        }
        const auto length = getLittleEndian<std::uint32_t>(payload);
        payload.remove_prefix(kLengthSize);
        if (payload.size() < length) {
            return std::nullopt;
        }
        strings.emplace_back(payload.substr(0, length));
        payload.remove_prefix(length);
    }
    // Bytes left after the last string reject the whole payload, so only the exact layout
    // encodeStrings produces for the decoded strings is accepted.
    if (!payload.empty()) {
        return std::nullopt;
    }
    return strings;
}

// Packs the strings as a CopyData message carrying the caller's tag; the second field is 0.
Message copyData(const std::vector<std::string>& strings, std::uint64_t tag) {
    return Message{Kind::CopyData, 0, tag, encodeStrings(strings)};
}

}  // namespace lodestack::bus
