/*
 * Opens a UDF logical volume and maps partition blocks to device bytes. open requires 2048-byte
 * logical blocks and parses the partition maps. It gives each physical map one extent spanning its
 * partition. For each metadata map it then loads the extents of the metadata file, or of the
 * mirror, through the physical map with the same partition number. Last, it reads the file set for
 * the root and decodes the label. This order is needed because metadata entries and the file set
 * are read through map, which needs the extents already set. readBlock assembles one block from
 * the extents map returns.
 */
#include "discfs/udf/udf_volume.h"

#include <algorithm>
#include <cerrno>

#include "discfs/udf/udf_descriptors.h"
#include "discfs/udf/udf_file_entry.h"
#include "discfs/udf/udf_strings.h"
#include "discfs/udf/udf_tag.h"

namespace lodestack::discfs::udf {
namespace {

constexpr std::size_t kMapTableStart = 440;
constexpr std::uint8_t kPhysicalMap = 1;
constexpr std::uint8_t kIdentifiedMap = 2;
constexpr std::string_view kMetadataMapId = "*UDF Metadata Partition";

Error volumeError(const std::string& what) {
    return makeError("UDF volume: " + what, EIO);
}

std::string identifierAt(Bytes b, std::size_t at) {
    // An identifier is a 23-byte field whose text ends at the first NUL or at the field's end.
    const Bytes field = slice(b, at, 23);
    std::string id(reinterpret_cast<const char*>(field.data()), field.size());
    return id.substr(0, id.find('\0'));
}

}  // namespace

LongAd longAdAt(Bytes b, std::size_t at) {
    return {le32(b, at), {le32(b, at + 4), le16(b, at + 8)}};
}

Result<std::vector<Extent>> UdfVolume::map(BlockAddress address, std::uint64_t length) const {
    // A partition reference is an index into m_maps, in the order the maps appear in the logical
    // volume descriptor.
    if (address.partition >= m_maps.size()) {
        return volumeError("unknown partition reference " + std::to_string(address.partition));
    }
    // For example, lbn 3 in a physical partition starting at device block 1000 begins 6144 bytes
    // into the partition's extent, at device offset 1003 × 2048 = 2054144.
    auto extents =
        sliceExtents(m_maps[address.partition].extents, address.lbn * kBlockSize, length);
    if (!extents) {
        return volumeError("blocks " + std::to_string(address.lbn) + " and on (" +
                           std::to_string(length) + " bytes) lie past the end of partition " +
                           std::to_string(address.partition));
    }
    return std::move(*extents);
}

Result<std::vector<std::byte>> UdfVolume::readBlock(BlockAddress address) const {
    auto extents = map(address, kBlockSize);
    if (!extents) {
        return extents.error();
    }
    // The vector starts zero-filled, so zero extents need no read.
    std::vector<std::byte> block(kBlockSize);
    std::size_t filled = 0;
    for (const auto& extent : *extents) {
        // map was asked for exactly kBlockSize bytes, so its pieces are laid into the block one
        // after another.
        const auto target = std::span(block).subspan(filled, extent.length);
        if (!extent.zeros) {
            if (auto read = m_device->read(extent.deviceOffset, target); !read) {
                return read.error();
            }
        }
        filled += extent.length;
    }
    return block;
}

Result<void> UdfVolume::readPartitionMaps(Bytes logicalVolume) {
    const std::uint64_t tableLength = le32(logicalVolume, 264);
    const std::uint32_t count = le32(logicalVolume, 268);
    const Bytes table = slice(logicalVolume, kMapTableStart, tableLength);
    if (table.size() != tableLength) {
        return volumeError("the partition map table runs past its descriptor");
    }
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t type = u8(table, at);
        const std::uint8_t length = u8(table, at + 1);
        // Each map stores its own length in byte 1. A length under 2 is refused, as is a map that
        // runs past the table.
        if (length < 2 || !fits(table, at, length)) {
            return volumeError("partition map " + std::to_string(i) + " is damaged");
        }
        PartitionMap map;
        if (type == kPhysicalMap) {
            // In a physical map, bytes 4 and 5 give the partition number that links the map to a
            // partition descriptor.
            map.number = le16(table, at + 4);
        } else if (type == kIdentifiedMap && identifierAt(table, at + 5) == kMetadataMapId) {
            map.metadata = true;
            // A metadata map holds its partition number at byte 38, and its metadata and mirror
            // file blocks at bytes 40 and 44.
            map.number = le16(table, at + 38);
            map.metadataFile = le32(table, at + 40);
            map.mirrorFile = le32(table, at + 44);
        } else {
            // Any other map type, or an identified map with another identifier, stops the open.
            return volumeError("partition map \"" + identifierAt(table, at + 5) +
                               "\" is not supported");
        }
        m_maps.push_back(std::move(map));
        at += length;
    }
    return {};
}

Result<std::vector<Extent>> UdfVolume::readMetadataExtents(BlockAddress fileEntry,
                                                           std::uint8_t fileType) const {
    auto entry = readFileEntry(*this, fileEntry);
    if (!entry) {
        return entry.error();
    }
    if (entry->fileType != fileType) {
        return volumeError("the metadata file has type " + std::to_string(entry->fileType));
    }
    for (const auto& allocation : entry->allocations) {
        // The metadata partition is addressed block by block, so every extent of its file must be
        // recorded and a whole number of blocks long.
        if (!allocation.recorded || allocation.length % kBlockSize != 0) {
            return volumeError("the metadata file has an unrecorded or partial extent");
        }
    }
    return dataExtents(*this, *entry);
}

Result<void> UdfVolume::loadMetadataFile(PartitionMap& map, std::uint16_t physicalReference) {
    // The mirror is tried only when the main metadata file fails. If both fail, the mirror's error
    // is the one returned.
    auto extents = readMetadataExtents({map.metadataFile, physicalReference}, kMetadataFile);
    if (!extents) {
        extents = readMetadataExtents({map.mirrorFile, physicalReference}, kMetadataMirrorFile);
    }
    if (!extents) {
        return extents.error();
    }
    map.extents = std::move(*extents);
    return {};
}

Result<void> UdfVolume::readFileSet(Bytes logicalVolume) {
    // The file set's long_ad sits at byte 248 of the logical volume descriptor. Its partition
    // reference is resolved through maps that are already loaded.
    const LongAd fileSet = longAdAt(logicalVolume, 248);
    auto block = readBlock(fileSet.address);
    if (!block) {
        return block.error();
    }
    if (auto tag = expectTag(*block, media::udf::kFileSet, fileSet.address.lbn); !tag) {
        return tag.error();
    }
    // The root directory's ICB is the long_ad at byte 400 of the file set descriptor.
    m_rootIcb = longAdAt(*block, 400);
    return {};
}

Result<UdfVolume> UdfVolume::open(std::shared_ptr<BlockDevice> device) {
    auto descriptors = readVolumeDescriptors(*device);
    if (!descriptors) {
        return descriptors.error();
    }
    const Bytes logicalVolume = descriptors->logicalVolume;
    if (le32(logicalVolume, 212) != kBlockSize) {
        return volumeError("logical block size " + std::to_string(le32(logicalVolume, 212)) +
                           " is not supported");
    }
    UdfVolume volume(std::move(device));
    if (auto maps = volume.readPartitionMaps(logicalVolume); !maps) {
        return maps.error();
    }
    for (auto& map : volume.m_maps) {
        const auto partition = descriptors->partitions.find(map.number);
        if (partition == descriptors->partitions.end()) {
            return volumeError("partition " + std::to_string(map.number) + " is not described");
        }
        if (!map.metadata) {
            map.extents = {{partition->second.blocks * kBlockSize,
                            partition->second.start * kBlockSize, false}};
            // The total size is the largest physical partition, not the sum of all of them.
            volume.m_totalSize = std::max(volume.m_totalSize, map.extents.front().length);
        }
    }
    for (auto& map : volume.m_maps) {
        if (!map.metadata) {
            continue;
        }
        std::uint16_t physical = 0;
        // This finds the physical map with the same partition number. Its index becomes the
        // partition reference used to read the metadata file entries.
        while (physical < volume.m_maps.size() &&
               (volume.m_maps[physical].metadata || volume.m_maps[physical].number != map.number)) {
            ++physical;
        }
        if (physical == volume.m_maps.size()) {
            return volumeError("the metadata partition has no physical partition");
        }
        if (auto loaded = volume.loadMetadataFile(map, physical); !loaded) {
            return loaded.error();
        }
    }
    if (auto fileSet = volume.readFileSet(logicalVolume); !fileSet) {
        return fileSet.error();
    }
    // The label is the logical volume identifier. When that is empty, the 32-byte identifier at
    // byte 24 of the primary volume descriptor is used instead.
    volume.m_label = decodeDstring(slice(logicalVolume, 84, 128));
    if (volume.m_label.empty() && !descriptors->primaryVolume.empty()) {
        volume.m_label = decodeDstring(slice(descriptors->primaryVolume, 24, 32));
    }
    return volume;
}

}  // namespace lodestack::discfs::udf
