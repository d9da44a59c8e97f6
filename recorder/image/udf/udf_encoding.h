#pragma once
// The small building blocks every UDF descriptor is made of: little-endian fields,
// the descriptor tag with its checksum and CRC, OSTA compressed Unicode, dstrings,
// charspecs, entity identifiers and time stamps.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lodestack::image::udf {

// Writes fields into a descriptor buffer at byte positions.
class FieldWriter {
public:
    explicit FieldWriter(std::span<std::byte> bytes) : m_bytes(bytes) {}

    void u8(std::size_t at, std::uint8_t v) { m_bytes[at] = std::byte{v}; }
    void u16(std::size_t at, std::uint16_t v);
    void u32(std::size_t at, std::uint32_t v);
    void u64(std::size_t at, std::uint64_t v);
    void bytes(std::size_t at, std::string_view v);
    std::span<std::byte> span(std::size_t at, std::size_t length) {
        return m_bytes.subspan(at, length);
    }

private:
    std::span<std::byte> m_bytes;
};

// Fills the 16-byte tag at the start of `descriptor` (its body already written):
// CRC over `bodyLength` bytes after the tag, then the tag checksum.
void finishTag(std::span<std::byte> descriptor, std::uint16_t id, std::uint16_t version,
               std::uint32_t location, std::size_t bodyLength);

// OSTA compressed Unicode (compression id 8 when every character fits one byte,
// else 16 with UTF-16BE units). Names must be valid UTF-8.
std::optional<std::string> encodeCs0(std::string_view utf8);
// A text cut to at most `maxBytes` CS0 bytes, never inside a surrogate pair.
std::string encodeCs0Cut(std::string_view utf8, std::size_t maxBytes);

// A dstring field of `fieldSize` bytes: the text cut to fit, its length in the last byte.
void writeDstring(FieldWriter& out, std::size_t at, std::size_t fieldSize, std::string_view utf8);
// A charspec naming CS0.
void writeCharspec(FieldWriter& out, std::size_t at);

// Entity identifier: flags, up to 23 identifier bytes and an 8-byte suffix.
void writeRegid(FieldWriter& out, std::size_t at, std::string_view identifier,
                std::string_view suffix, std::uint8_t flags = 0);
std::string domainSuffix(std::uint16_t revision);  // revision + write-protect flags
std::string udfSuffix(std::uint16_t revision);     // revision + OS class/identifier
std::string implementationSuffix();                // OS class/identifier

// A time stamp of a UTC instant, recorded in the given zone with the zone's offset.
void writeTimestamp(FieldWriter& out, std::size_t at, std::int64_t utcSeconds,
                    std::int16_t zoneMinutes);

}  // namespace lodestack::image::udf
