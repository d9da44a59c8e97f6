#pragma once
// The 16-byte tag that opens every UDF descriptor: identifier, checksum, CRC of the
// body and the block the descriptor claims to be recorded in.

#include <cstdint>

#include "discfs/core/byte_reader.h"
#include "platform/result.h"

namespace lodestack::discfs::udf {

inline constexpr std::uint64_t kBlockSize = 2048;

enum TagId : std::uint16_t {
    kPrimaryVolume = 1,
    kAnchor = 2,
    kVolumePointer = 3,
    kPartition = 5,
    kLogicalVolume = 6,
    kTerminating = 8,
    kFileSet = 256,
    kFileIdentifier = 257,
    kAllocationExtent = 258,
    kFileEntry = 261,
    kExtendedFileEntry = 266,
};

// CRC-16/CCITT as UDF uses it (polynomial 0x1021, initial value 0, no final XOR).
std::uint16_t udfCrc(Bytes bytes);

// Checks checksum and CRC; returns the tag identifier. The CRC must lie inside bytes.
Result<std::uint16_t> readTag(Bytes descriptor);

// Checks the tag, its identifier and its recorded location.
Result<void> expectTag(Bytes descriptor, std::uint16_t id, std::uint32_t location);

}  // namespace lodestack::discfs::udf
