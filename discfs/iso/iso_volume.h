#pragma once
// An ISO9660 volume: its volume descriptors, the Joliet tree preferred over the
// primary one.

#include <cstdint>
#include <string>

#include "discfs/core/extent_file.h"
#include "discfs/device/block_device.h"

namespace lodestack::discfs::iso {

// Every ISO9660 structure is found by whole 2048-byte sectors, whatever the
// volume's logical block size.
inline constexpr std::uint64_t kSectorSize = 2048;

struct IsoVolume {
    bool joliet = false;
    std::string label;
    std::uint64_t blockSize = kSectorSize;
    std::uint64_t totalSize = 0;
    std::vector<std::byte> rootRecord;  // the root's directory record
};

// An error with code kNoFileSystem when the device holds no ISO9660 volume.
Result<IsoVolume> readIsoVolume(BlockDevice& device);

}  // namespace lodestack::discfs::iso
