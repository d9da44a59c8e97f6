#pragma once
// Where every block of a UDF image goes, decided before the first byte is produced:
// the size is then exact, and the stream only has to walk the segments in order.
//
// Image sectors: 16-18 recognition sequence, 32-47 main and 48-63 reserve volume
// descriptors, 64-65 integrity sequence, 256 anchor, 257... the partition, and a last
// anchor. Inside the partition: file set descriptor, every file entry, every folder's
// identifiers, then file data. From 2.50 the part before the file data lives in the
// metadata partition, recorded twice (main and mirror) ahead of the file data: a
// mirror after the data would make 7-Zip call the image damaged.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"
#include "recorder/image/disc_tree.h"
#include "recorder/image/image_stream.h"
#include "recorder/image/udf/udf_revision.h"

namespace lodestack::image::udf {

// Largest extent: whole blocks below the 30-bit length field.
inline constexpr std::uint64_t kMaxExtentBytes = 0x3FFFF800;
inline constexpr std::uint32_t kMainVds = 32;
inline constexpr std::uint32_t kReserveVds = 48;
inline constexpr std::uint32_t kVdsSectors = 16;
inline constexpr std::uint32_t kIntegritySequence = 64;
inline constexpr std::uint32_t kFirstAnchor = 256;
inline constexpr std::uint32_t kPartitionStart = 257;
inline constexpr std::uint32_t kMetadataUnit = 32;  // allocation and alignment unit, blocks

enum class Descriptor {
    BeginExtendedArea,
    NsrDescriptor,
    TerminateExtendedArea,
    PrimaryVolume,
    ImplementationUse,
    Partition,
    LogicalVolume,
    UnallocatedSpace,
    Terminating,
    LogicalVolumeIntegrity,
    Anchor,
    FileSet,
    MetadataFile,
    MetadataMirrorFile,
};

enum class SegmentKind { Zeros, Descriptor, FileEntries, FolderData, FileData };

struct Segment {
    std::uint64_t firstSector = 0;  // relative to the image's first sector
    std::uint64_t sectors = 0;
    SegmentKind kind = SegmentKind::Zeros;
    Descriptor descriptor = Descriptor::Terminating;  // SegmentKind::Descriptor
    std::uint32_t tagLocation = 0;                    // SegmentKind::Descriptor
    std::uint32_t node =
        0;  // FileEntries: first node (one block each); FolderData, FileData: the node
};

struct NodePlan {
    std::uint32_t entryLbn = 0;   // file entry, in the partition that holds entries
    std::uint32_t dataLbn = 0;    // folders: same partition as entries; files: physical partition
    std::uint64_t dataBytes = 0;  // file size, or the bytes of a folder's identifiers
    std::uint64_t uniqueId = 0;
    std::string cs0Name;
    std::uint16_t linkCount = 1;
};

struct Layout {
    RevisionTraits traits{};
    ImageOptions options;
    DiscTree tree;
    std::vector<NodePlan> nodes;
    std::vector<Segment> segments;
    std::uint64_t totalSectors = 0;
    std::uint32_t partitionLength = 0;
    std::uint32_t metadataBlocks = 0;  // allocated size of the metadata file (2.50+), else 0
    std::uint32_t metadataLbn = 0;     // physical LBN of its data
    std::uint32_t mirrorLbn = 0;       // physical LBN of the mirror's data
    std::uint32_t fileCount = 0;
    std::uint32_t folderCount = 0;
    std::uint64_t nextUniqueId = 0;

    std::uint16_t entryPartitionRef() const { return traits.metadataPartition ? 1 : 0; }
    std::uint32_t absolute(std::uint64_t sector) const {
        return static_cast<std::uint32_t>(options.startBlock + sector);
    }
};

Result<Layout> planLayout(DiscTree tree, const ImageOptions& options);

// Extents of `bytes` starting at `firstLbn`, none longer than kMaxExtentBytes.
struct Extent {
    std::uint32_t lbn;
    std::uint32_t bytes;
};
std::vector<Extent> splitExtents(std::uint32_t firstLbn, std::uint64_t bytes);

inline std::uint64_t blocksFor(std::uint64_t bytes) {
    return (bytes + kBlockSize - 1) / kBlockSize;
}

}  // namespace lodestack::image::udf
