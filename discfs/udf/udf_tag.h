#pragma once
// The 16-byte tag that opens every UDF descriptor: identifier, checksum, CRC of the
// body and the block the descriptor claims to be recorded in.

#include <cstdint>

#include "discfs/core/byte_reader.h"
#include "platform/media/udf_tags.h"
#include "platform/result.h"

namespace lodestack::discfs::udf {

inline constexpr std::uint64_t kBlockSize = 2048;

// Checks checksum and CRC; returns the tag identifier. The CRC must lie inside bytes.
Result<std::uint16_t> readTag(Bytes descriptor);

// Checks the tag, its identifier and its recorded location.
Result<void> expectTag(Bytes descriptor, std::uint16_t id, std::uint32_t location);

}  // namespace lodestack::discfs::udf
