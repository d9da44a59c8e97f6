/*
 * Checks the 16-byte tag at the start of a descriptor. readTag verifies the checksum over the tag
 * and the CRC over the body that follows, then returns the identifier. expectTag builds on readTag
 * for callers that know which descriptor they expect and where it lies. It also compares the
 * identifier and the block number the tag records.
 */
#include "discfs/udf/udf_tag.h"

#include <cerrno>

namespace lodestack::discfs::udf {
namespace {

constexpr std::size_t kTagSize = 16;

Error tagError(const std::string& what) {
    return makeError("bad UDF descriptor: " + what, EIO);
}

}  // namespace

Result<std::uint16_t> readTag(Bytes descriptor) {
    if (descriptor.size() < kTagSize) {
        return tagError("shorter than its tag");
    }
    unsigned sum = 0;
    // The checksum is the low byte of the sum of tag bytes 0 to 15, skipping byte 4, which holds
    // the checksum itself.
    for (std::size_t i = 0; i < kTagSize; ++i) {
        if (i != 4) {
            sum += u8(descriptor, i);
        }
    }
    if ((sum & 0xFF) != u8(descriptor, 4)) {
        return tagError("tag checksum does not match");
    }
    // The CRC covers only crcLength body bytes after the tag. Any bytes beyond that are not
    // checked.
    const std::uint16_t crcLength = le16(descriptor, 10);
    const Bytes body = slice(descriptor, kTagSize, crcLength);
    if (body.size() != crcLength) {
        return tagError("CRC length " + std::to_string(crcLength) + " runs past the descriptor");
    }
    if (media::udf::tagCrc(body) != le16(descriptor, 8)) {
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
    // Byte 12 holds the block the descriptor claims to be in. A mismatch means it was read from
    // another place.
    if (le32(descriptor, 12) != location) {
        return tagError("descriptor " + std::to_string(id) + " claims block " +
                        std::to_string(le32(descriptor, 12)) + " but lies in block " +
                        std::to_string(location));
    }
    return {};
}

}  // namespace lodestack::discfs::udf
