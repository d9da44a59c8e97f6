/*
 * Turns ISO9660 directory data into tree nodes. parseIsoDirectory walks the records sector by
 * sector, skips padding, the "." and ".." records and associated files, and hands each remaining
 * record to nodeFromRecord. nodeFromRecord checks the record's length and decodes its name
 * (big-endian UTF-16 for Joliet, one byte per character otherwise), its date and its single
 * extent. Records flagged as having more extents are merged with the following records of the same
 * name into one node with several extents and the summed size.
 */
#include "discfs/iso/iso_directory.h"

#include <algorithm>
#include <cerrno>

#include "discfs/core/disc_time.h"
#include "platform/text/text.h"

namespace lodestack::discfs::iso {
namespace {

constexpr std::size_t kFixedPart = 33;
constexpr std::uint8_t kDirectoryFlag = 0x02;
constexpr std::uint8_t kAssociatedFlag = 0x04;
constexpr std::uint8_t kMoreExtentsFlag = 0x80;

Error recordError(std::size_t at, const std::string& what) {
    return makeError("the directory record at byte " + std::to_string(at) + " " + what, EIO);
}

// Bytes 18 to 23 hold the year since 1900, month, day, hour, minute and second; byte 24 is a
// signed offset in 15-minute steps, so 0xF8 (-8) gives -120 minutes. A date that cannot be
// converted gives 0.
std::int64_t recordTime(Bytes record) {
    const auto zone = static_cast<std::int8_t>(u8(record, 24));
    const CivilTime time{1900 + u8(record, 18), u8(record, 19), u8(record, 20), u8(record, 21),
                         u8(record, 22),        u8(record, 23), zone * 15};
    return toUtcSeconds(time).value_or(0);
}

// Drops the ";1" version that ISO9660 names carry.
std::string withoutVersion(std::string name) {
    // Only the text after the last ";" is checked: "A.TXT;1" becomes "A.TXT" and "A;B" stays,
    // while a bare trailing ";" is dropped too, since an empty run of digits passes all_of.
    const auto semicolon = name.rfind(';');
    if (semicolon != std::string::npos &&
        std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semicolon) + 1, name.end(),
                    [](char c) { return c >= '0' && c <= '9'; })) {
        name.erase(semicolon);
    }
    return name;
}

// The one-byte names 0 and 1 of a directory's "." and ".." records (and the root's).
bool isSelfOrParent(Bytes rawName) {
    return rawName.size() == 1 && u8(rawName, 0) <= 1;
}

Result<std::string> decodeName(Bytes raw, bool joliet, bool isFolder) {
    if (isSelfOrParent(raw)) {
        return std::string();
    }
    std::u16string units;
    if (joliet) {
        if (raw.size() % 2 != 0) {
            return makeError("a Joliet name has an odd number of bytes", EILSEQ);
        }
        for (std::size_t i = 0; i < raw.size(); i += 2) {
            units.push_back(static_cast<char16_t>((u8(raw, i) << 8) | u8(raw, i + 1)));
        }
        std::string name = withoutVersion(text::utf16ToUtf8(units));
        // A file name is recorded as "name.ext": one without extension ends in a "." that
        // is not part of it ("SHA256SUMS." for "SHA256SUMS", "a.." for "a.").
        if (!isFolder && name.size() > 1 && name.back() == '.') {
            name.pop_back();
        }
        return name;
    }
    // Each byte becomes one code unit, so bytes above 127 map to the Latin-1 characters of the
    // same value.
    for (const std::byte b : raw) {
        units.push_back(static_cast<char16_t>(b));
    }
    std::string name = withoutVersion(text::utf16ToUtf8(units));
    // A primary name without extension is recorded as "NAME." .
    if (name.size() > 1 && name.back() == '.') {
        name.pop_back();
    }
    return name;
}

Extent extentOf(Bytes record, const IsoVolume& volume) {
    // The data starts after the extended attribute record, whose length in blocks is byte 1. The
    // block number is scaled by the volume's logical block size, not by the 2048-byte sector.
    const std::uint64_t block = static_cast<std::uint64_t>(le32(record, 2)) + u8(record, 1);
    return {le32(record, 10), block * volume.blockSize, false};
}

}  // namespace

Result<TreeNode> nodeFromRecord(Bytes record, const IsoVolume& volume) {
    // The fixed part is 33 bytes and byte 32 gives the name length, so a 34-byte record can carry
    // a name of at most one byte.
    if (record.size() < kFixedPart || kFixedPart + u8(record, 32) > record.size()) {
        return makeError("a directory record is shorter than its name", EIO);
    }
    if (u8(record, 26) != 0) {
        return makeError("interleaved files are not supported", EIO);
    }
    const bool isFolder = (u8(record, 25) & kDirectoryFlag) != 0;
    auto name = decodeName(slice(record, kFixedPart, u8(record, 32)), volume.joliet, isFolder);
    if (!name) {
        return name.error();
    }
    TreeNode node;
    node.entry.name = std::move(*name);
    node.entry.isFolder = isFolder;
    node.entry.mtimeSeconds = recordTime(record);
    node.extents.push_back(extentOf(record, volume));
    // Folders report size 0, as DiscEntry requires; their extent length still tells readChildren
    // how much directory data to read.
    node.entry.size = node.entry.isFolder ? 0 : node.extents.front().length;
    node.key = node.extents.front().deviceOffset;
    return node;
}

Result<std::vector<TreeNode>> parseIsoDirectory(Bytes directory, const IsoVolume& volume) {
    std::vector<TreeNode> children;
    bool continues = false;  // the last child has more extents to come
    std::size_t at = 0;
    while (at < directory.size()) {
        const std::size_t length = u8(directory, at);
        if (length == 0) {
            // A zero length byte marks padding up to the next sector: from byte 2100 the walk
            // jumps to byte 4096.
            at = (at / kSectorSize + 1) * kSectorSize;  // records never cross a sector
            continue;
        }
        const Bytes record = slice(directory, at, length);
        if (record.empty() || length < kFixedPart || at % kSectorSize + length > kSectorSize) {
            return recordError(at, "runs past the end of its sector or directory");
        }
        const std::uint8_t flags = u8(record, 25);
        const Bytes rawName = slice(record, kFixedPart, u8(record, 32));
        if (isSelfOrParent(rawName) || (flags & kAssociatedFlag) != 0) {
            at += length;
            continue;
        }
        auto node = nodeFromRecord(record, volume);
        if (!node) {
            return recordError(at, node.error().message);
        }
        // A record that continues the previous one must carry the same name; its extent is
        // appended and its length added to the size.
        if (continues && children.back().entry.name == node->entry.name) {
            TreeNode& file = children.back();
            file.extents.push_back(node->extents.front());
            file.entry.size += node->entry.size;
        } else if (continues) {
            return recordError(at,
                               "should continue the file \"" + children.back().entry.name + "\"");
        } else {
            children.push_back(std::move(*node));
        }
        continues = (flags & kMoreExtentsFlag) != 0;
        at += length;
    }
    if (continues) {
        return makeError("the directory ends inside a file recorded in several extents", EIO);
    }
    return children;
}

}  // namespace lodestack::discfs::iso
