/*
 * Decodes the texts and times that UDF records. CS0 text becomes UTF-8 by widening each character
 * to a UTF-16 unit. Dstrings take their used length from the field's last byte and read as empty
 * when they cannot be decoded. Timestamps become UTC seconds, and an unusable zone is read as UTC.
 */
#include "discfs/udf/udf_strings.h"

#include <cerrno>

#include "discfs/core/disc_time.h"
#include "platform/text/text.h"

namespace lodestack::discfs::udf {
namespace {

constexpr std::uint8_t kLatin1 = 8;
constexpr std::uint8_t kUtf16 = 16;
constexpr int kUnspecifiedZone = -2047;

}  // namespace

Result<std::string> decodeCs0(Bytes text) {
    // An empty text has no compression byte and decodes to an empty string.
    if (text.empty()) {
        return std::string();
    }
    const Bytes characters = text.subspan(1);
    std::u16string units;
    switch (u8(text, 0)) {
        case kLatin1:
            for (const std::byte c : characters) {
                units.push_back(static_cast<char16_t>(c));
            }
            break;
        case kUtf16:
            if (characters.size() % 2 != 0) {
                return makeError("a 16-bit UDF name has an odd number of bytes", EILSEQ);
            }
            for (std::size_t i = 0; i < characters.size(); i += 2) {
                // Each unit is a big-endian pair: bytes 0x00 0x41 give the unit 0x0041.
                units.push_back(
                    static_cast<char16_t>((u8(characters, i) << 8) | u8(characters, i + 1)));
            }
            break;
        default:
            return makeError("unknown UDF name compression " + std::to_string(u8(text, 0)), EILSEQ);
    }
    return text::utf16ToUtf8(units);
}

std::string decodeDstring(Bytes field) {
    if (field.empty()) {
        return {};
    }
    // The count includes the compression byte. It must be smaller than the field, because the last
    // byte holds the count itself.
    const std::size_t used = u8(field, field.size() - 1);
    if (used >= field.size()) {
        return {};
    }
    auto text = decodeCs0(field.first(used));
    return text ? *text : std::string();
}

std::int64_t decodeTimestamp(Bytes field) {
    const std::uint16_t typeAndZone = le16(field, 0);
    // The zone is a 12-bit signed count of minutes east of UTC.
    int zone = typeAndZone & 0x0FFF;
    // This sign-extends 12 bits: 0xFFF becomes -1 and 0x800 becomes -2048.
    if (zone >= 0x800) {
        zone -= 0x1000;
    }
    // Zones beyond ±1440 minutes (24 hours), and the unspecified marker, are read as UTC.
    if (zone == kUnspecifiedZone || zone < -1440 || zone > 1440) {
        zone = 0;
    }
    const CivilTime time{static_cast<std::int16_t>(le16(field, 2)),
                         u8(field, 4),
                         u8(field, 5),
                         u8(field, 6),
                         u8(field, 7),
                         u8(field, 8),
                         zone};
    // A date that toUtcSeconds rejects gives 0.
    return toUtcSeconds(time).value_or(0);
}

}  // namespace lodestack::discfs::udf
