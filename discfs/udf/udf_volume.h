#pragma once
// A UDF logical volume: its partition maps (physical, and the metadata partition of
// UDF 2.50 and later), the file set with its root, and the translation of a
// partition's logical blocks to bytes on the device.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "discfs/core/byte_reader.h"
#include "discfs/core/extent_file.h"
#include "discfs/device/block_device.h"

namespace lodestack::discfs::udf {

// A block of a partition, addressed by partition reference (the index of its map).
struct BlockAddress {
    std::uint32_t lbn = 0;
    std::uint16_t partition = 0;
};

// long_ad: length, block, partition reference.
struct LongAd {
    std::uint32_t length = 0;
    BlockAddress address;
};
LongAd longAdAt(Bytes b, std::size_t at);

class UdfVolume {
public:
    // An error with code kNoFileSystem when the device holds no UDF volume.
    static Result<UdfVolume> open(std::shared_ptr<BlockDevice> device);

    const std::string& label() const { return m_label; }
    std::uint64_t totalSize() const { return m_totalSize; }
    LongAd rootIcb() const { return m_rootIcb; }
    const std::shared_ptr<BlockDevice>& device() const { return m_device; }

    // Where bytes [0, length) from the given block lie on the device.
    Result<std::vector<Extent>> map(BlockAddress address, std::uint64_t length) const;
    Result<std::vector<std::byte>> readBlock(BlockAddress address) const;

private:
    struct PartitionMap {
        std::uint16_t number = 0;
        bool metadata = false;
        std::uint32_t metadataFile = 0;  // metadata maps: physical block of the file
        std::uint32_t mirrorFile = 0;
        std::vector<Extent> extents;  // physical: the partition; metadata: the file's data
    };

    explicit UdfVolume(std::shared_ptr<BlockDevice> device) : m_device(std::move(device)) {}
    Result<void> readPartitionMaps(Bytes logicalVolume);
    Result<void> loadMetadataFile(PartitionMap& map, std::uint16_t physicalReference);
    Result<std::vector<Extent>> readMetadataExtents(BlockAddress fileEntry,
                                                    std::uint8_t fileType) const;
    Result<void> readFileSet(Bytes logicalVolume);

    std::shared_ptr<BlockDevice> m_device;
    std::vector<PartitionMap> m_maps;
    std::string m_label;
    std::uint64_t m_totalSize = 0;
    LongAd m_rootIcb;
};

}  // namespace lodestack::discfs::udf
