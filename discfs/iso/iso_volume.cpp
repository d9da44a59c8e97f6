/*
 * Finds the volume descriptors of an ISO9660 volume and builds an IsoVolume from the one to use.
 * readIsoVolume scans the descriptor sectors and keeps the first primary descriptor and the first
 * supplementary one that carries a Joliet escape sequence. volumeFrom then takes the label,
 * logical block size, volume size and root directory record from the preferred descriptor, which
 * is the Joliet one when present.
 */
#include "discfs/iso/iso_volume.h"

#include <array>
#include <cerrno>

#include "discfs/core/byte_reader.h"
#include "discfs/disc_file_system.h"
#include "platform/text/text.h"

namespace lodestack::discfs::iso {
namespace {

constexpr std::uint64_t kFirstDescriptor = 16;
// A set of more descriptors than this without a terminator is taken as damaged.
constexpr std::uint64_t kMaxDescriptors = 64;
constexpr std::string_view kStandardId = "CD001";
constexpr std::uint8_t kPrimary = 1;
constexpr std::uint8_t kSupplementary = 2;
constexpr std::uint8_t kTerminator = 255;
constexpr std::size_t kRootRecordAt = 156;
constexpr std::size_t kRootRecordSize = 34;
constexpr std::array<std::string_view, 3> kJolietEscapes{"%/@", "%/C", "%/E"};

// Views the bytes as characters without copying or decoding them.
std::string_view textAt(Bytes b, std::size_t at, std::size_t length) {
    const Bytes field = slice(b, at, length);
    return {reinterpret_cast<const char*>(field.data()), field.size()};
}

bool isJoliet(Bytes descriptor) {
    const std::string_view escapes = textAt(descriptor, 88, 3);
    for (const auto escape : kJolietEscapes) {
        if (escapes == escape) {
            return true;
        }
    }
    return false;
}

// Strips the space and NUL padding from the end of a fixed-width label field.
std::string trimmedRight(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.pop_back();
    }
    return text;
}

std::string primaryLabel(Bytes descriptor) {
    std::u16string units;
    for (const std::byte b : slice(descriptor, 40, 32)) {
        units.push_back(static_cast<char16_t>(b));
    }
    return trimmedRight(text::utf16ToUtf8(units));
}

std::string jolietLabel(Bytes descriptor) {
    const Bytes field = slice(descriptor, 40, 32);
    std::u16string units;
    // A 32-byte field gives 16 big-endian UTF-16 units; an odd trailing byte would be ignored.
    for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
        units.push_back(static_cast<char16_t>((u8(field, i) << 8) | u8(field, i + 1)));
    }
    return trimmedRight(text::utf16ToUtf8(units));
}

Result<IsoVolume> volumeFrom(Bytes descriptor, bool joliet) {
    IsoVolume volume;
    volume.joliet = joliet;
    volume.label = joliet ? jolietLabel(descriptor) : primaryLabel(descriptor);
    volume.blockSize = le16(descriptor, 128);
    if (volume.blockSize != 512 && volume.blockSize != 1024 && volume.blockSize != kSectorSize) {
        return makeError("ISO9660 volume: logical block size " + std::to_string(volume.blockSize) +
                             " is not supported",
                         EIO);
    }
    // For example, a volume of 1000 blocks of 2048 bytes gives a totalSize of 2,048,000.
    volume.totalSize = static_cast<std::uint64_t>(le32(descriptor, 80)) * volume.blockSize;
    const Bytes root = slice(descriptor, kRootRecordAt, kRootRecordSize);
    volume.rootRecord.assign(root.begin(), root.end());
    return volume;
}

}  // namespace

Result<IsoVolume> readIsoVolume(BlockDevice& device) {
    std::vector<std::byte> primary;
    std::vector<std::byte> joliet;
    std::vector<std::byte> sector(kSectorSize);
    for (std::uint64_t i = 0; i < kMaxDescriptors; ++i) {
        // Descriptors start at sector 16 (byte 32768), one per sector. The scan stops at the
        // terminator, at the first sector that is unreadable, past the device or lacking the
        // standard id, or after 64 sectors.
        const std::uint64_t offset = (kFirstDescriptor + i) * kSectorSize;
        if (offset + kSectorSize > device.size() || !device.read(offset, sector) ||
            textAt(sector, 1, 5) != kStandardId) {
            break;
        }
        const std::uint8_t type = u8(sector, 0);
        if (type == kTerminator) {
            break;
        }
        if (type == kPrimary && primary.empty()) {
            primary = sector;
        } else if (type == kSupplementary && joliet.empty() && isJoliet(sector)) {
            joliet = sector;
        }
    }
    if (!joliet.empty()) {
        return volumeFrom(joliet, true);
    }
    if (!primary.empty()) {
        return volumeFrom(primary, false);
    }
    return makeError("no ISO9660 volume descriptor", kNoFileSystem);
}

}  // namespace lodestack::discfs::iso
