#pragma once
// The identifiers of UDF descriptor tags and the CRC a tag carries over its
// descriptor's body: one definition for the image writer and the disc reader, so
// what one writes the other checks by the same numbers.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lodestack::media::udf {

enum TagId : std::uint16_t {
    kPrimaryVolume = 1,
    kAnchor = 2,
    kVolumePointer = 3,
    kImplementationUse = 4,
    kPartition = 5,
    kLogicalVolume = 6,
    kUnallocatedSpace = 7,
    kTerminating = 8,
    kIntegrity = 9,
    kFileSet = 256,
    kFileIdentifier = 257,
    kAllocationExtent = 258,
    kFileEntry = 261,
    kExtendedFileEntry = 266,
};

// CRC-16/CCITT as UDF uses it: polynomial 0x1021, initial value 0, no final XOR.
inline constexpr std::array<std::uint16_t, 256> kCrcTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}();

constexpr std::uint16_t tagCrc(std::span<const std::byte> bytes) {
    std::uint16_t crc = 0;
    for (const std::byte b : bytes) {
        crc = static_cast<std::uint16_t>(
            kCrcTable[((crc >> 8) ^ std::to_integer<unsigned>(b)) & 0xFF] ^ (crc << 8));
    }
    return crc;
}

}  // namespace lodestack::media::udf
