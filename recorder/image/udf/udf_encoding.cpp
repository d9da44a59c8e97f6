/*
 * Turns values into the byte forms that UDF descriptors are built from. FieldWriter stores
 * little-endian integers and raw bytes at offsets in a caller's buffer, and the free functions use
 * it to lay out dstrings, charspecs, entity identifiers and time stamps. Text goes from UTF-8 to
 * code points to OSTA compressed Unicode, either whole (failing on invalid UTF-8) or cut to a byte
 * budget. finishTag must be called after a descriptor's body is filled, because the CRC and
 * checksum it writes cover bytes that the other writers set.
 */
#include "recorder/image/udf/udf_encoding.h"

#include <algorithm>
#include <array>

#include "platform/media/udf_tags.h"
#include "recorder/image/unicode_text.h"

namespace lodestack::image::udf {
namespace {

constexpr std::string_view kCs0Name = "OSTA Compressed Unicode";
constexpr std::uint8_t kOsClassUnix = 4;
constexpr std::uint8_t kOsIdLinux = 5;
constexpr std::uint8_t kDomainWriteProtected =
    0x03;  // hard and soft: nobody should write to a burnt disc

// Uses compression id 8 only if every code point is at most 0xFF. A single wider one switches the
// whole string to id 16, with each UTF-16 unit stored high byte first, so "a€" becomes 10 00 61 20
// AC.
std::string cs0FromCodePoints(std::u32string_view codePoints) {
    const bool narrow =
        std::all_of(codePoints.begin(), codePoints.end(), [](char32_t c) { return c <= 0xFF; });
    std::string out;
    if (narrow) {
        out.push_back(8);
        for (char32_t c : codePoints) {
            out.push_back(static_cast<char>(c));
        }
        return out;
    }
    out.push_back(16);
    for (char16_t unit : toUtf16(codePoints)) {
        out.push_back(static_cast<char>(unit >> 8));
        out.push_back(static_cast<char>(unit & 0xFF));
    }
    return out;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(std::int64_t days, std::int64_t& year, unsigned& month, unsigned& day) {
    // Shifts the count so that years start in March, which puts the leap day at a year's end; eras
    // are 400-year blocks of 146097 days, and the adjusted divisor floors negative counts. For
    // days = -1 this yields 1969-12-31.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0);
}

}  // namespace

// Least significant byte first; u32 and u64 below do the same.
void FieldWriter::u16(std::size_t at, std::uint16_t v) {
    for (std::size_t i = 0; i < 2; ++i) {
        m_bytes[at + i] = std::byte(v >> (8 * i));
    }
}
void FieldWriter::u32(std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) {
        m_bytes[at + i] = std::byte(v >> (8 * i));
    }
}
void FieldWriter::u64(std::size_t at, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) {
        m_bytes[at + i] = std::byte(v >> (8 * i));
    }
}
void FieldWriter::bytes(std::size_t at, std::string_view v) {
    std::copy(reinterpret_cast<const std::byte*>(v.data()),
              reinterpret_cast<const std::byte*>(v.data() + v.size()),
              m_bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

// The CRC and length go in before the checksum, because the checksum sums tag bytes 0 to 15 except
// byte 4, where it is stored, and keeps the low 8 bits of that sum.
void finishTag(std::span<std::byte> descriptor, std::uint16_t id, std::uint16_t version,
               std::uint32_t location, std::size_t bodyLength) {
    FieldWriter tag(descriptor);
    tag.u16(0, id);
    tag.u16(2, version);
    tag.u8(5, 0);
    tag.u16(6, 1);  // serial number: one volume per disc
    tag.u16(8, media::udf::tagCrc(descriptor.subspan(16, bodyLength)));
    tag.u16(10, static_cast<std::uint16_t>(bodyLength));
    tag.u32(12, location);
    unsigned sum = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        if (i != 4) {
            sum += std::to_integer<unsigned>(descriptor[i]);
        }
    }
    tag.u8(4, static_cast<std::uint8_t>(sum));
}

// Returns nullopt when strict decoding rejects the text, such as the overlong "\xC0\xAF", so a bad
// name never yields a partial result.
std::optional<std::string> encodeCs0(std::string_view utf8) {
    auto codePoints = decodeUtf8Strict(utf8);
    if (!codePoints) {
        return std::nullopt;
    }
    return cs0FromCodePoints(*codePoints);
}

// Under two bytes there is no room for the compression id plus one byte, so the result is empty.
std::string encodeCs0Cut(std::string_view utf8, std::size_t maxBytes) {
    std::u32string codePoints = decodeUtf8Lenient(utf8);
    if (maxBytes < 2) {
        return {};
    }
    // The encoded size of a prefix only grows with its length, so one pass finds the
    // longest prefix that fits; whole code points keep surrogate pairs together.
    bool narrow = true;
    std::size_t units = 0;
    std::size_t kept = 0;
    for (; kept < codePoints.size(); ++kept) {
        const char32_t c = codePoints[kept];
        const bool nextNarrow = narrow && c <= 0xFF;
        const std::size_t nextUnits = units + (c > 0xFFFF ? 2 : 1);
        // Size of the prefix with c added: one id byte, plus one byte per unit while narrow or two
        // per unit once wide. For "€😀" with maxBytes 6, € gives 3 bytes, then 😀 adds two units for
        // 7 bytes, so only € is kept.
        const std::size_t bytes = 1 + (nextNarrow ? nextUnits : 2 * nextUnits);
        if (bytes > maxBytes) {
            break;
        }
        narrow = nextNarrow;
        units = nextUnits;
    }
    codePoints.resize(kept);
    // An empty prefix yields an empty string rather than a lone compression id.
    return codePoints.empty() ? std::string{} : cs0FromCodePoints(codePoints);
}

// The text gets fieldSize - 1 bytes and the last byte holds its encoded length, so a 32-byte field
// carries at most 31 bytes of CS0.
void writeDstring(FieldWriter& out, std::size_t at, std::size_t fieldSize, std::string_view utf8) {
    const std::string cs0 = encodeCs0Cut(utf8, fieldSize - 1);
    out.bytes(at, cs0);
    out.u8(at + fieldSize - 1, static_cast<std::uint8_t>(cs0.size()));
}

void writeCharspec(FieldWriter& out, std::size_t at) {
    out.u8(at, 0);
    out.bytes(at + 1, kCs0Name);
}

// The identifier is cut to 23 bytes from at + 1 and the suffix to 8 bytes from at + 24, so neither
// spills into the next field.
void writeRegid(FieldWriter& out, std::size_t at, std::string_view identifier,
                std::string_view suffix, std::uint8_t flags) {
    out.u8(at, flags);
    out.bytes(at + 1, identifier.substr(0, 23));
    out.bytes(at + 24, suffix.substr(0, 8));
}

std::string domainSuffix(std::uint16_t revision) {
    return {static_cast<char>(revision & 0xFF), static_cast<char>(revision >> 8),
            static_cast<char>(kDomainWriteProtected)};
}

std::string udfSuffix(std::uint16_t revision) {
    return {static_cast<char>(revision & 0xFF), static_cast<char>(revision >> 8),
            static_cast<char>(kOsClassUnix), static_cast<char>(kOsIdLinux)};
}

std::string implementationSuffix() {
    return {static_cast<char>(kOsClassUnix), static_cast<char>(kOsIdLinux)};
}

void writeTimestamp(FieldWriter& out, std::size_t at, std::int64_t utcSeconds,
                    std::int16_t zoneMinutes) {
    // The zone is clamped to one day either way before it shifts the instant, so the civil fields
    // below are local time.
    const std::int16_t zone = std::clamp<std::int16_t>(zoneMinutes, -1440, 1440);
    const std::int64_t local = utcSeconds + std::int64_t{zone} * 60;
    std::int64_t days = local / 86400;
    // Division truncates toward zero, so a negative remainder moves into the previous day: local =
    // -1 becomes day -1 at second 86399.
    std::int64_t secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400, --days;
    }
    std::int64_t year = 0;
    unsigned month = 1;
    unsigned day = 1;
    civilFromDays(days, year, month, day);
    if (year < 1 ||
        year > 9999) {  // outside what the field holds: the nearest representable instant
        // Years outside 1 to 9999 become 0001-01-01 00:00:00 or 9999-12-31 23:59:59.
        year = year < 1 ? 1 : 9999;
        month = year == 1 ? 1 : 12;
        day = year == 1 ? 1 : 31;
        secondOfDay = year == 1 ? 0 : 86399;
    }
    // The high four bits hold 1 and the low twelve hold the zone in two's complement: -300 is
    // 0xED4, stored as D4 1E.
    out.u16(at, static_cast<std::uint16_t>(0x1000 | (static_cast<std::uint16_t>(zone) & 0x0FFF)));
    out.u16(at + 2, static_cast<std::uint16_t>(year));
    out.u8(at + 4, static_cast<std::uint8_t>(month));
    out.u8(at + 5, static_cast<std::uint8_t>(day));
    out.u8(at + 6, static_cast<std::uint8_t>(secondOfDay / 3600));
    out.u8(at + 7, static_cast<std::uint8_t>(secondOfDay / 60 % 60));
    out.u8(at + 8, static_cast<std::uint8_t>(secondOfDay % 60));
    for (std::size_t i = 9; i < 12; ++i) {
        out.u8(at + i, 0);
    }
}

}  // namespace lodestack::image::udf
