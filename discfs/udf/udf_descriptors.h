#pragma once
// Finding a UDF volume: an anchor, then its volume descriptor sequence (main copy,
// else the reserve copy) with the prevailing primary, logical volume and partition
// descriptors.

#include <cstdint>
#include <map>
#include <vector>

#include "discfs/device/block_device.h"

namespace lodestack::discfs::udf {

struct PartitionExtent {
    std::uint64_t start = 0;   // first sector of the partition
    std::uint64_t blocks = 0;  // its length
};

struct VolumeDescriptors {
    std::vector<std::byte> primaryVolume;  // empty when the sequence has none
    std::vector<std::byte> logicalVolume;
    std::map<std::uint16_t, PartitionExtent> partitions;  // by partition number
};

// An error with code kNoFileSystem when the device holds no UDF anchor.
Result<VolumeDescriptors> readVolumeDescriptors(BlockDevice& device);

// One 2048-byte sector of the device.
Result<std::vector<std::byte>> readSector(BlockDevice& device, std::uint64_t sector);

}  // namespace lodestack::discfs::udf
