#pragma once
// The LSM1 frames: a request (magic, kind, wParam, tag, payload length, payload)
// and a reply (magic, result), every integer little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bus/bus.h"

namespace lodestack::bus::detail {

inline constexpr std::size_t kRequestHeaderSize = 4 + 4 + 8 + 8 + 4;
inline constexpr std::size_t kReplySize = 4 + 8;

using RequestHeaderBytes = std::array<char, kRequestHeaderSize>;
using ReplyBytes = std::array<char, kReplySize>;

struct RequestHeader {
    Kind kind = Kind::CopyData;
    std::uint64_t wParam = 0;
    std::uint64_t tag = 0;
    std::uint32_t payloadLength = 0;
};

bool isKnownKind(std::uint32_t kind);

// The whole request; the caller checks the payload cap first.
std::string encodeRequest(const Message& message);
// nullopt for a wrong magic, an unknown kind or a payload over kMaxPayload.
std::optional<RequestHeader> decodeRequestHeader(const RequestHeaderBytes& bytes);

ReplyBytes encodeReply(std::int64_t result);
std::optional<std::int64_t> decodeReply(const ReplyBytes& bytes);

// Little-endian integers in a byte string.
template <class T>
void putLittleEndian(std::string& out, T value) {
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<char>(static_cast<std::uint64_t>(value) >> (8 * i)));
    }
}

template <class T>
T getLittleEndian(std::string_view bytes) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    return static_cast<T>(value);
}

}  // namespace lodestack::bus::detail
