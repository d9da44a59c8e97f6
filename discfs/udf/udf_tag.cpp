#include "discfs/udf/udf_tag.h"

#include <array>
#include <cerrno>

namespace lodestack::discfs::udf {
namespace {

constexpr std::size_t kTagSize = 16;

constexpr std::array<std::uint16_t, 256> makeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr auto kCrcTable = makeCrcTable();

Error tagError(const std::string& what) {
    return makeError("bad UDF descriptor: " + what, EIO);
}

}  // namespace

std::uint16_t udfCrc(Bytes bytes) {
    std::uint16_t crc = 0;
    for (const std::byte b : bytes) {
        crc = static_cast<std::uint16_t>(kCrcTable[((crc >> 8) ^ static_cast<unsigned>(b)) & 0xFF] ^
                                         (crc << 8));
    }
    return crc;
}

Result<std::uint16_t> readTag(Bytes descriptor) {
    if (descriptor.size() < kTagSize) {
        return tagError("shorter than its tag");
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < kTagSize; ++i) {
        if (i != 4) {
            sum += u8(descriptor, i);
        }
    }
    if ((sum & 0xFF) != u8(descriptor, 4)) {
        return tagError("tag checksum does not match");
    }
    const std::uint16_t crcLength = le16(descriptor, 10);
    const Bytes body = slice(descriptor, kTagSize, crcLength);
    if (body.size() != crcLength) {
        return tagError("CRC length " + std::to_string(crcLength) + " runs past the descriptor");
    }
    if (udfCrc(body) != le16(descriptor, 8)) {
        return tagError("CRC does not match");
    }
    return le16(descriptor, 0);
}

Result<void> expectTag(Bytes descriptor, std::uint16_t id, std::uint32_t location) {
    auto found = readTag(descriptor);
    if (!found) {
        return found.error();
    }
    if (*found != id) {
        return tagError("expected descriptor " + std::to_string(id) + ", found " +
                        std::to_string(*found));
    }
    if (le32(descriptor, 12) != location) {
        return tagError("descriptor " + std::to_string(id) + " claims block " +
                        std::to_string(le32(descriptor, 12)) + " but lies in block " +
                        std::to_string(location));
    }
    return {};
}

}  // namespace lodestack::discfs::udf
