/*
 * Fills one block for each fixed UDF descriptor from a Layout. Each write helper sets fields at
 * fixed byte offsets from the layout's options, revision traits and block addresses.
 * writeVolumeDescriptor dispatches on Descriptor, picks the tag id and body length, and then calls
 * finishTag, so that the CRC covers the filled body. The recognition descriptors return before any
 * tag is written. Fields that no helper writes keep whatever the caller's block held.
 */
#include "recorder/image/udf/udf_descriptors.h"

#include <cstdio>
#include <string>

#include "platform/media/udf_tags.h"
#include "recorder/image/udf/udf_encoding.h"

namespace lodestack::image::udf {
namespace {

constexpr std::string_view kImplementationId = "*Lodestack";
constexpr std::string_view kDomainId = "*OSTA UDF Compliant";
// Length in bytes of each volume descriptor sequence; the anchor gives it for both copies.
constexpr std::uint32_t kVdsBytes = kVdsSectors * kBlockSize;
constexpr std::size_t kStandardBody = 496;  // 512-byte descriptors, less the tag
constexpr std::uint32_t kNoBitmap = 0xFFFFFFFF;
constexpr std::size_t kType1MapLength = 6;
constexpr std::size_t kMetadataMapLength = 64;
// A 32-byte implementation regid, two 32-bit counts and three 16-bit revisions: 32 + 8 + 6 = 46.
constexpr std::size_t kIntegrityImplUseLength = 46;

// Each volume descriptor stores its number at offset 16, in this order, from PVD 1 through USD 5.
enum SequenceNumber : std::uint32_t {
    kPvdNumber = 1,
    kIuvdNumber,
    kPdNumber,
    kLvdNumber,
    kUsdNumber
};

void writeImplementationId(FieldWriter& out, std::size_t at) {
    writeRegid(out, at, kImplementationId, implementationSuffix());
}

// These untagged descriptors get a five-character identifier at byte 1 and version 1 at byte 6;
// the NSR identifier comes from the revision traits.
void writeRecognition(const Layout& layout, Descriptor which, FieldWriter& out) {
    const std::string_view id = which == Descriptor::BeginExtendedArea ? "BEA01"
                                : which == Descriptor::NsrDescriptor   ? layout.traits.nsrIdentifier
                                                                       : "TEA01";
    out.bytes(1, id);
    out.u8(6, 1);
}

// Eight uppercase hex digits of the timestamp's low 32 bits, then the label: 1700000000 gives
// "6553F100Archive 2024".
std::string volumeSetIdentifier(const Layout& layout) {
    char prefix[9];
    std::snprintf(prefix, sizeof prefix, "%08X",
                  static_cast<unsigned>(layout.options.timestamp & 0xFFFFFFFF));
    return prefix + layout.options.volumeLabel;
}

void writePrimaryVolume(const Layout& layout, FieldWriter& out) {
    out.u32(16, kPvdNumber);
    // This dstring is 32 bytes, so here the label is cut to 31 CS0 bytes, while the 128-byte
    // fields keep up to 127.
    writeDstring(out, 24, 32, layout.options.volumeLabel);
    out.u16(56, 1);
    out.u16(58, 1);
    out.u16(60, 2);
    out.u16(62, 3);
    out.u32(64, 1);
    out.u32(68, 1);
    writeDstring(out, 72, 128, volumeSetIdentifier(layout));
    writeCharspec(out, 200);
    writeCharspec(out, 264);
    writeTimestamp(out, 376, layout.options.timestamp, layout.options.timeZoneMinutes);
    writeImplementationId(out, 388);
    out.u16(488, 1);
}

void writeImplementationUse(const Layout& layout, FieldWriter& out) {
    out.u32(16, kIuvdNumber);
    writeRegid(out, 20, "*UDF LV Info", udfSuffix(layout.traits.number));
    writeCharspec(out, 52);
    writeDstring(out, 116, 128, layout.options.volumeLabel);
    writeImplementationId(out, 352);
}

void writePartition(const Layout& layout, FieldWriter& out) {
    out.u32(16, kPdNumber);
    out.u16(20, 1);  // allocated
    out.u16(22, 0);
    writeRegid(out, 24, std::string("+") + std::string(layout.traits.nsrIdentifier), {});
    out.u32(184, 1);  // read-only
    out.u32(188, layout.absolute(kPartitionStart));
    out.u32(192, layout.partitionLength);
    writeImplementationId(out, 196);
}

// Written right after the type 1 map. The metadata file and its mirror are at blocks 0 and 1 of
// the partition, and there is no bitmap file.
void writeMetadataMap(const Layout& layout, FieldWriter& out, std::size_t at) {
    out.u8(at, 2);
    out.u8(at + 1, kMetadataMapLength);
    writeRegid(out, at + 4, "*UDF Metadata Partition", udfSuffix(layout.traits.number));
    out.u16(at + 36, 1);
    out.u16(at + 38, 0);
    out.u32(at + 40, 0);  // metadata file entry, physical LBN
    out.u32(at + 44, 1);  // mirror file entry
    out.u32(at + 48, kNoBitmap);
    out.u32(at + 52, kMetadataUnit);
    out.u16(at + 56, kMetadataUnit);
    out.u8(at + 58, 1);  // the mirror duplicates the metadata
}

// The maps start at 440, with the type 1 map first. The return value is the body length, which is
// the descriptor's end less the 16-byte tag: 440 + 70 - 16 = 494 with the metadata map, and 430
// without it.
std::size_t writeLogicalVolume(const Layout& layout, FieldWriter& out) {
    out.u32(16, kLvdNumber);
    writeCharspec(out, 20);
    writeDstring(out, 84, 128, layout.options.volumeLabel);
    out.u32(212, kBlockSize);
    writeRegid(out, 216, kDomainId, domainSuffix(layout.traits.number));
    out.u32(248, 2 * kBlockSize);  // file set descriptor and its terminator
    out.u32(252, 0);
    out.u16(256, layout.entryPartitionRef());
    const bool metadata = layout.traits.metadataPartition;
    const std::size_t mapsLength = kType1MapLength + (metadata ? kMetadataMapLength : 0);
    out.u32(264, static_cast<std::uint32_t>(mapsLength));
    out.u32(268, metadata ? 2 : 1);
    writeImplementationId(out, 272);
    out.u32(432, 2 * kBlockSize);
    out.u32(436, layout.absolute(kIntegritySequence));
    out.u8(440, 1);
    out.u8(441, kType1MapLength);
    out.u16(442, 1);
    out.u16(444, 0);
    if (metadata) {
        writeMetadataMap(layout, out, 440 + kType1MapLength);
    }
    return 440 + mapsLength - 16;
}

// After offset 80 come the free space table, which is left zero, and then the size table, each
// with one 32-bit entry per partition, followed by the implementation use. With two partitions the
// sizes start at 88 and the implementation use at 96, giving a body of 96 + 46 - 16 = 126.
std::size_t writeIntegrity(const Layout& layout, FieldWriter& out) {
    writeTimestamp(out, 16, layout.options.timestamp, layout.options.timeZoneMinutes);
    out.u32(28, 1);  // closed
    out.u64(40, layout.nextUniqueId);
    const std::size_t partitions = layout.traits.metadataPartition ? 2 : 1;
    out.u32(72, static_cast<std::uint32_t>(partitions));
    out.u32(76, kIntegrityImplUseLength);
    const std::size_t sizes = 80 + 4 * partitions;  // free space table (all 0) comes first
    out.u32(sizes, layout.partitionLength);
    if (partitions == 2) {
        out.u32(sizes + 4, layout.metadataBlocks);
    }
    const std::size_t implUse = 80 + 8 * partitions;
    writeImplementationId(out, implUse);
    out.u32(implUse + 32, layout.fileCount);
    out.u32(implUse + 36, layout.folderCount);
    out.u16(implUse + 40, layout.traits.minimumReadNumber);
    out.u16(implUse + 42, layout.traits.number);
    out.u16(implUse + 44, layout.traits.number);
    return implUse + kIntegrityImplUseLength - 16;
}

// Both extents have the same length; only their block addresses differ.
void writeAnchor(const Layout& layout, FieldWriter& out) {
    out.u32(16, kVdsBytes);
    out.u32(20, layout.absolute(kMainVds));
    out.u32(24, kVdsBytes);
    out.u32(28, layout.absolute(kReserveVds));
}

void writeFileSet(const Layout& layout, FieldWriter& out) {
    writeTimestamp(out, 16, layout.options.timestamp, layout.options.timeZoneMinutes);
    out.u16(28, 3);
    out.u16(30, 3);
    out.u32(32, 1);
    out.u32(36, 1);
    writeCharspec(out, 48);
    writeDstring(out, 112, 128, layout.options.volumeLabel);
    writeCharspec(out, 240);
    writeDstring(out, 304, 32, layout.options.volumeLabel);
    out.u32(400, kBlockSize);
    // The first node's entry block is recorded here, so layout.nodes must hold at least one node.
    out.u32(404, layout.nodes[0].entryLbn);
    out.u16(408, layout.entryPartitionRef());
    writeRegid(out, 416, kDomainId, domainSuffix(layout.traits.number));
}

}  // namespace

// The block must arrive zeroed, because the helpers set only the fields they need; the integrity
// descriptor's free space table, for one, relies on that.
void writeVolumeDescriptor(const Layout& layout, Descriptor which, std::uint32_t tagLocation,
                           std::span<std::byte> block) {
    FieldWriter out(block);
    // Defaults for the cases that write no body: Terminating and both metadata file cases end with
    // a terminating tag over the standard 496 bytes.
    std::uint16_t id = media::udf::kTerminating;
    std::size_t body = kStandardBody;
    switch (which) {
        case Descriptor::BeginExtendedArea:
        case Descriptor::NsrDescriptor:
        case Descriptor::TerminateExtendedArea:
            writeRecognition(layout, which, out);
            return;  // volume structure descriptors carry no tag
        case Descriptor::PrimaryVolume:
            id = media::udf::kPrimaryVolume, writePrimaryVolume(layout, out);
            break;
        case Descriptor::ImplementationUse:
            id = media::udf::kImplementationUse, writeImplementationUse(layout, out);
            break;
        case Descriptor::Partition:
            id = media::udf::kPartition, writePartition(layout, out);
            break;
        case Descriptor::LogicalVolume:
            id = media::udf::kLogicalVolume, body = writeLogicalVolume(layout, out);
            break;
        case Descriptor::UnallocatedSpace:
            // The body is the sequence number followed by four zero bytes.
            id = media::udf::kUnallocatedSpace, body = 8;
            out.u32(16, kUsdNumber);
            break;
        case Descriptor::LogicalVolumeIntegrity:
            id = media::udf::kIntegrity, body = writeIntegrity(layout, out);
            break;
        case Descriptor::Anchor:
            id = media::udf::kAnchor, writeAnchor(layout, out);
            break;
        case Descriptor::FileSet:
            id = media::udf::kFileSet, writeFileSet(layout, out);
            break;
        case Descriptor::Terminating:
        case Descriptor::MetadataFile:
        case Descriptor::MetadataMirrorFile:
            break;
    }
    // Runs last so that the CRC covers the filled body.
    finishTag(block, id, layout.traits.descriptorVersion, tagLocation, body);
}

}  // namespace lodestack::image::udf
