#pragma once
// Texts and times as UDF records them: OSTA compressed Unicode (CS0), fixed-size
// dstrings and 12-byte timestamps.

#include <cstdint>
#include <string>

#include "discfs/core/byte_reader.h"
#include "platform/result.h"

namespace lodestack::discfs::udf {

// A CS0 text: compression id 8 (Latin-1) or 16 (UTF-16 big-endian), then the
// characters. Gives UTF-8.
Result<std::string> decodeCs0(Bytes text);

// A dstring field: CS0 text whose byte count is in the field's last byte. A field
// that does not decode reads as empty: labels are informative only.
std::string decodeDstring(Bytes field);

// UTC seconds of a timestamp, 0 when it holds no valid date.
std::int64_t decodeTimestamp(Bytes field);

}  // namespace lodestack::discfs::udf
