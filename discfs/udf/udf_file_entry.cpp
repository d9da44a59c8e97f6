/*
 * Reads a UDF file entry or extended file entry into a FileEntry, and finds where its data lies.
 * The entry's tag is checked, including the block number the entry records for itself. The entry
 * kind selects a table of field offsets. The entry's data is then recorded in one of two ways: as
 * a range embedded in the entry's block, or as a list of allocation descriptors that may continue
 * into allocation extent blocks. dataExtents uses a filled FileEntry. It turns embedded ranges and
 * recorded allocations into device extents through UdfVolume::map. Unrecorded allocations become
 * zero extents.
 */
#include "discfs/udf/udf_file_entry.h"

#include <cerrno>

#include "discfs/udf/udf_strings.h"
#include "discfs/udf/udf_tag.h"

namespace lodestack::discfs::udf {
namespace {

// More allocation extent blocks than this in one file are taken as a loop.
constexpr int kMaxAllocationExtents = 1024;

// These are the low three bits of the flags field at byte 34 of the entry. Only short lists, long
// lists and embedded data are accepted.
enum AdType : std::uint16_t { kShortAd = 0, kLongAd = 1, kExtendedAd = 2, kEmbedded = 3 };
// The kind is the top two bits of a descriptor's length word. Kind 0 is recorded data, and kind 3
// points to the block holding the rest of the list. Any other kind is kept as an allocation with
// recorded false.
enum ExtentKind : std::uint32_t { kRecorded = 0, kNextExtent = 3 };

// These are byte offsets that differ between the two entry kinds. The descriptor-list length sits
// 4 bytes after the extended-attribute length. The descriptor list begins after the extended
// attributes, which start at descriptorsStart.
struct EntryLayout {
    std::size_t mtime;
    std::size_t extendedAttributesLength;
    std::size_t descriptorsStart;
};
constexpr EntryLayout kFileEntryLayout{84, 168, 176};
constexpr EntryLayout kExtendedFileEntryLayout{92, 208, 216};

Error entryError(BlockAddress address, const std::string& what) {
    return makeError("the UDF file entry in block " + std::to_string(address.lbn) + " " + what,
                     EIO);
}

// Appends the descriptors of one list; gives the block that continues the list, if any.
std::optional<BlockAddress> parseDescriptors(Bytes list, std::uint16_t adType,
                                             std::uint16_t ownPartition,
                                             std::vector<Allocation>& out) {
    // Short descriptors are 8 bytes and long ones 16. Trailing bytes too few for a whole
    // descriptor are ignored.
    const std::size_t size = adType == kShortAd ? 8 : 16;
    for (std::size_t at = 0; at + size <= list.size(); at += size) {
        const std::uint32_t raw = le32(list, at);
        // For example, raw 0xC0000800 gives length 0x800 (2048) and kind 3. That is a continuation
        // pointer, so the descriptor is returned rather than appended.
        const std::uint32_t length = raw & 0x3FFFFFFF;
        const std::uint32_t kind = raw >> 30;
        // A zero length ends the list, even when more bytes follow it.
        if (length == 0) {
            break;
        }
        // Short descriptors carry no partition reference, so they take ownPartition. Long
        // descriptors read the reference from bytes 8 and 9.
        const BlockAddress address{le32(list, at + 4),
                                   adType == kShortAd ? ownPartition : le16(list, at + 8)};
        if (kind == kNextExtent) {
            return address;
        }
        out.push_back({length, address, kind == kRecorded});
    }
    return std::nullopt;
}

Result<void> readAllocations(const UdfVolume& volume, Bytes list, std::uint16_t adType,
                             FileEntry& entry) {
    auto next = parseDescriptors(list, adType, entry.address.partition, entry.allocations);
    // followed counts the continuation blocks already read. A list still continuing after 1024 of
    // them is refused, which bounds a chain that points back into itself.
    for (int followed = 0; next; ++followed) {
        if (followed == kMaxAllocationExtents) {
            return entryError(entry.address, "continues in too many allocation extents");
        }
        const BlockAddress address = *next;
        auto block = volume.readBlock(address);
        if (!block) {
            return block.error();
        }
        // expectTag checks the identifier and also that the block names its own address.
        if (auto tag = expectTag(*block, media::udf::kAllocationExtent, address.lbn); !tag) {
            return tag.error();
        }
        // Bytes 20 to 23 give the list length, and the list starts at byte 24. An empty slice with
        // a non-zero recorded length means the list ran past the block.
        const Bytes descriptors = slice(*block, 24, le32(*block, 20));
        if (descriptors.empty() && le32(*block, 20) != 0) {
            return entryError(entry.address, "has an allocation extent longer than its block");
        }
        // Short descriptors in a continuation block still take the entry's partition, not the
        // partition of the block that holds them.
        next = parseDescriptors(descriptors, adType, entry.address.partition, entry.allocations);
    }
    return {};
}

}  // namespace

Result<FileEntry> readFileEntry(const UdfVolume& volume, BlockAddress address) {
    auto block = volume.readBlock(address);
    if (!block) {
        return block.error();
    }
    auto id = readTag(*block);
    if (!id) {
        return entryError(address, "is damaged: " + id.error().message);
    }
    if (*id != media::udf::kFileEntry && *id != media::udf::kExtendedFileEntry) {
        return entryError(address, "is descriptor " + std::to_string(*id) + ", not a file entry");
    }
    // readTag does not check location, so the block number recorded at byte 12 is compared here.
    if (le32(*block, 12) != address.lbn) {
        return entryError(address, "claims another block");
    }
    const EntryLayout& layout =
        *id == media::udf::kFileEntry ? kFileEntryLayout : kExtendedFileEntryLayout;
    FileEntry entry;
    entry.address = address;
    entry.fileType = u8(*block, 27);
    entry.size = le64(*block, 56);
    entry.mtimeSeconds = decodeTimestamp(slice(*block, layout.mtime, 12));
    const std::uint64_t extendedAttributes = le32(*block, layout.extendedAttributesLength);
    const std::uint64_t descriptorsLength = le32(*block, layout.extendedAttributesLength + 4);
    // For example, a plain file entry with 32 bytes of extended attributes has its descriptors
    // from byte 176 + 32 = 208.
    const std::uint64_t descriptorsStart = layout.descriptorsStart + extendedAttributes;
    const Bytes descriptors = slice(*block, descriptorsStart, descriptorsLength);
    // Both lengths are read from the disc and may be any 32-bit value. Passing this check keeps
    // the range inside the block, so the narrowing casts below lose nothing.
    if (!fits(*block, descriptorsStart, descriptorsLength)) {
        return entryError(address, "has descriptors past the end of its block");
    }
    const std::uint16_t adType = le16(*block, 34) & 7;
    switch (adType) {
        case kShortAd:
        case kLongAd:
            if (auto read = readAllocations(volume, descriptors, adType, entry); !read) {
                return read.error();
            }
            break;
        case kEmbedded:
            entry.embedded = true;
            entry.embeddedOffset = static_cast<std::uint32_t>(descriptorsStart);
            entry.embeddedLength = static_cast<std::uint32_t>(descriptorsLength);
            break;
        default:
            return entryError(address, "uses extended allocation descriptors (not supported)");
    }
    return entry;
}

Result<std::vector<Extent>> dataExtents(const UdfVolume& volume, const FileEntry& entry) {
    if (entry.embedded) {
        // Embedded data lives in the entry's own block, so that one block is mapped and the
        // recorded range is sliced out of it.
        auto block = volume.map(entry.address, kBlockSize);
        if (!block) {
            return block.error();
        }
        // The entry fits its block, so the embedded bytes always lie inside it.
        return *sliceExtents(*block, entry.embeddedOffset, entry.embeddedLength);
    }
    std::vector<Extent> extents;
    for (const auto& allocation : entry.allocations) {
        if (!allocation.recorded) {
            // An unrecorded allocation becomes a zero extent with device offset 0, and readers
            // fill it with zeros.
            extents.push_back({allocation.length, 0, true});
            continue;
        }
        // One allocation may map to several device extents, for example inside a metadata
        // partition made of several pieces.
        auto pieces = volume.map(allocation.address, allocation.length);
        if (!pieces) {
            return pieces.error();
        }
        extents.insert(extents.end(), pieces->begin(), pieces->end());
    }
    return extents;
}

}  // namespace lodestack::discfs::udf
