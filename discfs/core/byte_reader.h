#pragma once
// Field readers for on-disc structures. A field that does not lie inside the bytes
// reads as zero, so a parser that forgot a bounds check yields a wrong value and a
// clean error later, never a read outside its buffer.

#include <cstddef>
#include <cstdint>
#include <span>

namespace lodestack::discfs {

using Bytes = std::span<const std::byte>;

inline std::uint8_t u8(Bytes b, std::size_t at) {
    return at < b.size() ? static_cast<std::uint8_t>(b[at]) : 0;
}

inline std::uint64_t leBytes(Bytes b, std::size_t at, std::size_t count) {
    if (at > b.size() || b.size() - at < count) {
        return 0;
    }
    std::uint64_t value = 0;
    for (std::size_t i = count; i-- > 0;) {
        value = (value << 8) | static_cast<std::uint8_t>(b[at + i]);
    }
    return value;
}

inline std::uint16_t le16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(leBytes(b, at, 2));
}
inline std::uint32_t le32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(leBytes(b, at, 4));
}
inline std::uint64_t le64(Bytes b, std::size_t at) {
    return leBytes(b, at, 8);
}

// The byte range [at, at + count) of b, or an empty span when it does not fit.
inline Bytes slice(Bytes b, std::uint64_t at, std::uint64_t count) {
    if (at > b.size() || b.size() - at < count) {
        return {};
    }
    return b.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(count));
}

inline bool fits(Bytes b, std::uint64_t at, std::uint64_t count) {
    return at <= b.size() && b.size() - at >= count;
}

}  // namespace lodestack::discfs
