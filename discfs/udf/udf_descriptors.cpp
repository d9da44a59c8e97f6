/*
 * Locates a UDF volume on a block device and gathers its volume descriptors. findAnchor probes the
 * possible anchor sectors. readSequence walks the extent an anchor names, follows volume pointers,
 * and keeps the highest-numbered copy of each descriptor. readVolumeDescriptors tries the main
 * extent first and falls back to the reserve extent when the main one yields no logical volume or
 * no partition.
 */
#include "discfs/udf/udf_descriptors.h"

#include <array>

#include "discfs/disc_file_system.h"
#include "discfs/udf/udf_tag.h"

namespace lodestack::discfs::udf {
namespace {

constexpr std::uint64_t kFirstAnchor = 256;
constexpr std::uint64_t kFallbackAnchor = 512;
// A sequence longer than this, or chained more often, is taken as damaged.
constexpr std::uint64_t kMaxSequenceBlocks = 256;
constexpr int kMaxSequencePointers = 8;

struct SequenceExtent {
    std::uint64_t sector = 0;
    std::uint64_t blocks = 0;
};

// An extent is a 32-bit byte length followed by a 32-bit start sector. The length is truncated to
// whole blocks, so a length under one block gives zero blocks and an empty walk.
SequenceExtent extentAt(Bytes b, std::size_t at) {
    return {le32(b, at + 4), le32(b, at) / kBlockSize};
}

struct Anchor {
    SequenceExtent main;
    SequenceExtent reserve;
};

Result<Anchor> findAnchor(BlockDevice& device) {
    const std::uint64_t sectors = device.size() / kBlockSize;
    // The volume needs at least 257 sectors so that sector 256 exists.
    if (sectors <= kFirstAnchor) {
        return makeError("no UDF anchor: the volume is too small", kNoFileSystem);
    }
    const std::uint64_t last = sectors - 1;
    // On a 300-sector device, last is 299, so last-256 is 43 and 512 is past the end; both are
    // skipped, and only 256 and 299 are read. Because sectors exceeds 256, last-256 cannot wrap
    // below zero.
    const std::array<std::uint64_t, 4> candidates{kFirstAnchor, last - kFirstAnchor, last,
                                                  kFallbackAnchor};
    for (const std::uint64_t sector : candidates) {
        if (sector < kFirstAnchor || sector > last) {
            continue;
        }
        auto block = readSector(device, sector);
        if (block && expectTag(*block, media::udf::kAnchor, static_cast<std::uint32_t>(sector))) {
            // Offsets 16 and 24 hold the main and reserve sequence extents.
            return Anchor{extentAt(*block, 16), extentAt(*block, 24)};
        }
    }
    return makeError("no UDF anchor", kNoFileSystem);
}

// Keeps the copy of a descriptor with the highest sequence number.
void keepPrevailing(std::vector<std::byte>& kept, const std::vector<std::byte>& found) {
    // Using >= lets a later copy with an equal sequence number replace an earlier one.
    if (kept.empty() || le32(found, 16) >= le32(kept, 16)) {
        kept = found;
    }
}

// Walks one sequence until its terminator or the first block that is no descriptor.
VolumeDescriptors readSequence(BlockDevice& device, SequenceExtent extent) {
    VolumeDescriptors out;
    std::map<std::uint16_t, std::vector<std::byte>> partitionBlocks;
    int pointersFollowed = 0;
    std::uint64_t index = 0;
    // walked counts every block read across pointer jumps, so at most 256 blocks are read however
    // the extents chain; index restarts for each new extent.
    for (std::uint64_t walked = 0; walked < kMaxSequenceBlocks && index < extent.blocks; ++walked) {
        const std::uint64_t sector = extent.sector + index++;
        auto block = readSector(device, sector);
        if (!block) {
            break;
        }
        auto id = readTag(*block);
        // Offset 12 holds the location recorded in the tag. A block recorded for another sector, a
        // bad tag, or the terminator each end the sequence.
        if (!id || le32(*block, 12) != sector || *id == media::udf::kTerminating) {
            break;
        }
        if (*id == media::udf::kVolumePointer) {
            if (++pointersFollowed > kMaxSequencePointers) {
                break;
            }
            // A pointer replaces the extent and restarts at its first block; the ninth pointer
            // ends the walk.
            extent = extentAt(*block, 20);
            index = 0;
        } else if (*id == media::udf::kPrimaryVolume) {
            keepPrevailing(out.primaryVolume, *block);
        } else if (*id == media::udf::kLogicalVolume) {
            keepPrevailing(out.logicalVolume, *block);
        } else if (*id == media::udf::kPartition) {
            // Partitions are grouped by the number at offset 22, so each partition number keeps
            // its own prevailing copy.
            keepPrevailing(partitionBlocks[le16(*block, 22)], *block);
        }
    }
    for (const auto& [number, block] : partitionBlocks) {
        // Start sector and length in blocks come from offsets 188 and 192 of the prevailing copy.
        out.partitions[number] = PartitionExtent{le32(block, 188), le32(block, 192)};
    }
    return out;
}

bool usable(const VolumeDescriptors& descriptors) {
    return !descriptors.logicalVolume.empty() && !descriptors.partitions.empty();
}

}  // namespace

Result<std::vector<std::byte>> readSector(BlockDevice& device, std::uint64_t sector) {
    std::vector<std::byte> block(kBlockSize);
    if (auto read = device.read(sector * kBlockSize, block); !read) {
        return read.error();
    }
    return block;
}

Result<VolumeDescriptors> readVolumeDescriptors(BlockDevice& device) {
    auto anchor = findAnchor(device);
    if (!anchor) {
        return anchor.error();
    }
    // The reserve sequence is read only when the main one is unusable, and its descriptors are
    // never merged with the main one's.
    for (const auto& extent : {anchor->main, anchor->reserve}) {
        auto descriptors = readSequence(device, extent);
        if (usable(descriptors)) {
            return descriptors;
        }
    }
    return makeError("the UDF volume descriptor sequences hold no logical volume or partition",
                     EIO);
}

}  // namespace lodestack::discfs::udf
