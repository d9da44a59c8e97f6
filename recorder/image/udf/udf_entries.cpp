/*
 * Fills zeroed blocks with UDF file entries and builds a folder's identifier data from a planned
 * Layout. writeNodeEntry and writeMetadataFileEntry each fill an EntryFields and hand it to
 * writeEntry. writeEntry picks the FE or EFE offset table from the revision traits and writes the
 * allocation descriptors last, because both the descriptor length field and the tag's covered
 * length depend on how many were written. buildFolderData calls writeIdentifier once for the
 * parent and once per child, each identifier starting at the four-byte-aligned offset where the
 * previous one ended.
 */
#include "recorder/image/udf/udf_entries.h"

#include "platform/media/udf_tags.h"
#include "recorder/image/udf/udf_encoding.h"

namespace lodestack::image::udf {
namespace {

constexpr std::uint32_t kNoOwner = 0xFFFFFFFF;
constexpr std::uint32_t kFolderPermissions = 0x14A5;  // r-x for owner, group and others
constexpr std::uint32_t kFilePermissions = 0x1084;    // r-- for owner, group and others
constexpr std::uint8_t kDirectoryBit = 0x02;
constexpr std::uint8_t kParentBit = 0x08;

enum FileType : std::uint8_t {
    kFolderType = 4,
    kFileType = 5,
    kMetadataType = 250,
    kMirrorType = 251
};
enum AdType : std::uint16_t { kShortAds = 0, kLongAds = 1 };

// The fields that differ between entries; FE and EFE place them differently.
struct EntryFields {
    std::uint8_t fileType = kFileType;
    AdType adType = kShortAds;
    std::uint16_t partitionRef = 0;  // of long allocation descriptors
    std::uint32_t permissions = kFilePermissions;
    std::uint16_t linkCount = 1;
    std::uint64_t uniqueId = 0;
    std::int64_t time = 0;
    std::uint32_t firstLbn = 0;
    std::uint64_t bytes = 0;
};

// Byte offsets of the fields whose position differs between the two entry kinds; timeCount is how
// many 12-byte timestamps follow firstTime. The ads offsets must equal the header sizes used by
// allocationDescriptorCapacity in the layout planner, or the capacity check and the written entry
// disagree.
struct EntryOffsets {
    std::size_t informationLength, blocksRecorded, firstTime, checkpoint, implementation, uniqueId,
        adLength, ads;
    std::size_t timeCount;
};
constexpr EntryOffsets kFileEntry{56, 64, 72, 108, 128, 160, 172, 176, 3};
constexpr EntryOffsets kExtendedEntry{56, 72, 80, 128, 168, 200, 212, 216, 4};

// Writes one descriptor per extent from splitExtents and returns their total size: 8 bytes each
// for short descriptors, 16 for long ones, which also carry partitionRef. A file of
// kMaxExtentBytes + 1 bytes gets two descriptors, the second of 1 byte starting kMaxExtentBytes /
// kBlockSize blocks later, so 16 bytes short or 32 long; an empty file gets none and returns 0.
std::size_t writeAllocationDescriptors(FieldWriter& out, std::size_t at,
                                       const EntryFields& fields) {
    std::size_t offset = at;
    for (const Extent& extent : splitExtents(fields.firstLbn, fields.bytes)) {
        out.u32(offset, extent.bytes);
        out.u32(offset + 4, extent.lbn);
        if (fields.adType == kLongAds) {
            out.u16(offset + 8, fields.partitionRef);
            offset += 16;
        } else {
            offset += 8;
        }
    }
    return offset - at;
}

void writeEntry(const Layout& layout, const EntryFields& fields, std::uint32_t tagLocation,
                std::span<std::byte> block) {
    const bool extended = layout.traits.extendedFileEntries;
    const EntryOffsets& at = extended ? kExtendedEntry : kFileEntry;
    FieldWriter out(block);
    out.u16(20, 4);  // strategy: one direct entry
    out.u16(24, 1);
    out.u8(27, fields.fileType);
    out.u16(34, fields.adType);
    out.u32(36, kNoOwner);
    out.u32(40, kNoOwner);
    out.u32(44, fields.permissions);
    out.u16(48, fields.linkCount);
    out.u64(at.informationLength, fields.bytes);
    if (extended)
        out.u64(64, fields.bytes);  // object size: no named streams
    out.u64(at.blocksRecorded, blocksFor(fields.bytes));
    for (std::size_t i = 0; i < at.timeCount; ++i)
        writeTimestamp(out, at.firstTime + 12 * i, fields.time, layout.options.timeZoneMinutes);
    out.u32(at.checkpoint, 1);
    writeRegid(out, at.implementation, "*Lodestack", implementationSuffix());
    out.u64(at.uniqueId, fields.uniqueId);
    // The descriptors end the entry, so their byte count sets both the length field and the tag's
    // covered length, passed as everything after the first 16 bytes.
    const std::size_t adBytes = writeAllocationDescriptors(out, at.ads, fields);
    out.u32(at.adLength, static_cast<std::uint32_t>(adBytes));
    finishTag(block, extended ? media::udf::kExtendedFileEntry : media::udf::kFileEntry,
              layout.traits.descriptorVersion, tagLocation, at.ads + adBytes - 16);
}

// One identifier at `offset` of the folder's data; returns its padded length.
std::size_t writeIdentifier(const Layout& layout, std::uint32_t folder, std::uint32_t target,
                            bool parent, std::span<std::byte> data, std::size_t offset) {
    const NodePlan& plan = layout.nodes[target];
    const std::string_view name = parent ? std::string_view{} : std::string_view{plan.cs0Name};
    // Rounded up to four bytes: a 5-byte name gives 38 + 5 = 43, padded to 44, and the nameless
    // parent identifier takes 40. identifierBytes in the planner uses the same formula, so the
    // folder's planned size matches what is written here.
    const std::size_t length = (38 + name.size() + 3) / 4 * 4;
    const std::span<std::byte> fid = data.subspan(offset, length);
    FieldWriter out(fid);
    out.u16(16, 1);
    const bool isFolder = layout.tree.nodes[target].isFolder;
    out.u8(18,
           static_cast<std::uint8_t>((isFolder ? kDirectoryBit : 0) | (parent ? kParentBit : 0)));
    out.u8(19, static_cast<std::uint8_t>(name.size()));
    out.u32(20, kBlockSize);
    out.u32(24, plan.entryLbn);
    out.u16(28, layout.entryPartitionRef());
    out.u32(32, static_cast<std::uint32_t>(plan.uniqueId));
    out.bytes(38, name);
    // The tag location is the folder data block that holds the identifier's first byte.
    const auto location =
        static_cast<std::uint32_t>(layout.nodes[folder].dataLbn + offset / kBlockSize);
    finishTag(fid, media::udf::kFileIdentifier, layout.traits.descriptorVersion, location,
              length - 16);
    return length;
}

}  // namespace

void writeNodeEntry(const Layout& layout, std::uint32_t node, std::span<std::byte> block) {
    const DiscNode& disc = layout.tree.nodes[node];
    const NodePlan& plan = layout.nodes[node];
    EntryFields fields;
    fields.linkCount = plan.linkCount;
    fields.uniqueId = plan.uniqueId;
    fields.time = disc.mtimeSeconds;
    fields.firstLbn = plan.dataLbn;
    fields.bytes = plan.dataBytes;
    if (disc.isFolder) {
        fields.fileType = kFolderType;
        fields.permissions = kFolderPermissions;
    } else if (layout.traits.metadataPartition) {
        // These long descriptors keep the default partitionRef 0, whereas identifiers reference
        // entries through entryPartitionRef, which is 1 in this case; folders keep short
        // descriptors because their data shares the entries' partition.
        fields.adType = kLongAds;  // data lies outside the metadata partition
    }
    writeEntry(layout, fields, plan.entryLbn, block);
}

void writeMetadataFileEntry(const Layout& layout, bool mirror, std::span<std::byte> block) {
    EntryFields fields;
    fields.fileType = mirror ? kMirrorType : kMetadataType;
    fields.permissions = 0;
    fields.linkCount = 0;
    fields.time = layout.options.timestamp;
    // Tag locations 0 and 1 match where buildSegments places the two metadata file entries at the
    // start of the partition; the extent covers all metadataBlocks, used or not.
    fields.firstLbn = mirror ? layout.mirrorLbn : layout.metadataLbn;
    fields.bytes = std::uint64_t{layout.metadataBlocks} * kBlockSize;
    writeEntry(layout, fields, mirror ? 1 : 0, block);
}

void buildFolderData(const Layout& layout, std::uint32_t node, std::vector<std::byte>& out) {
    const NodePlan& plan = layout.nodes[node];
    out.assign(blocksFor(plan.dataBytes) * kBlockSize, std::byte{0});
    const DiscNode& folder = layout.tree.nodes[node];
    // The parent identifier comes first at offset 0; children are the contiguous node range
    // starting at firstChild, written in node order.
    std::size_t offset = writeIdentifier(layout, node, folder.parent, true, out, 0);
    for (std::uint32_t child = folder.firstChild; child < folder.firstChild + folder.childCount;
         ++child)
        offset += writeIdentifier(layout, node, child, false, out, offset);
}

}  // namespace lodestack::image::udf
