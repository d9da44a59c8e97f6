/*
 * Encodes and decodes the LSM1 request and reply frames. A request header is 28 bytes: magic at
 * offset 0, kind at 4, wParam at 8, tag at 16 and payload length at 24, with the payload after it.
 * A reply is 12 bytes: magic, then the 64-bit result at offset 4. Request decoding checks the
 * magic, the kind and the length before it returns any field.
 */
#include "platform/bus/wire.h"

#include <algorithm>

namespace lodestack::bus::detail {

namespace {

constexpr std::array kKnownKinds = {Kind::Close, Kind::CopyData, Kind::SysCommand,
                                    Kind::DeviceChange};

}  // namespace

// Only the four listed kinds pass, so decodeRequestHeader never casts an unlisted number to Kind.
bool isKnownKind(std::uint32_t kind) {
    return std::any_of(kKnownKinds.begin(), kKnownKinds.end(),
                       [kind](Kind known) { return static_cast<std::uint32_t>(known) == kind; });
}

std::string encodeRequest(const Message& message) {
    std::string frame;
    frame.reserve(kRequestHeaderSize + message.payload.size());
    putLittleEndian(frame, kFrameMagic);
    putLittleEndian(frame, static_cast<std::uint32_t>(message.kind));
    putLittleEndian(frame, message.wParam);
    putLittleEndian(frame, message.tag);
    putLittleEndian(frame, static_cast<std::uint32_t>(message.payload.size()));
    frame += message.payload;
    return frame;
}

std::optional<RequestHeader> decodeRequestHeader(const RequestHeaderBytes& bytes) {
    const std::string_view view(bytes.data(), bytes.size());
    const auto kind = getLittleEndian<std::uint32_t>(view.substr(4));
    const auto payloadLength = getLittleEndian<std::uint32_t>(view.substr(24));
    if (getLittleEndian<std::uint32_t>(view) != kFrameMagic || !isKnownKind(kind) ||
        payloadLength > kMaxPayload) {
        return std::nullopt;
    }
    return RequestHeader{static_cast<Kind>(kind), getLittleEndian<std::uint64_t>(view.substr(8)),
                         getLittleEndian<std::uint64_t>(view.substr(16)), payloadLength};
}

ReplyBytes encodeReply(std::int64_t result) {
    std::string text;
    putLittleEndian(text, kFrameMagic);
    putLittleEndian(text, result);
    ReplyBytes bytes;
    // The magic and the result together fill exactly kReplySize bytes, so the copy covers the
    // whole array.
    std::copy(text.begin(), text.end(), bytes.begin());
    return bytes;
}

std::optional<std::int64_t> decodeReply(const ReplyBytes& bytes) {
    const std::string_view view(bytes.data(), bytes.size());
    if (getLittleEndian<std::uint32_t>(view) != kFrameMagic) {
        return std::nullopt;
    }
    // The unsigned bits are cast back to signed: eight 0xFF bytes after the magic decode as -1.
    return getLittleEndian<std::int64_t>(view.substr(4));
}

}  // namespace lodestack::bus::detail
