#pragma once
// (Extended) file entries: a file's type, size and times, and where its data lies
// (allocation descriptors, continued in allocation extents, or embedded in the entry).

#include <cstdint>
#include <vector>

#include "discfs/udf/udf_volume.h"

namespace lodestack::discfs::udf {

enum FileType : std::uint8_t {
    kDirectory = 4,
    kMetadataFile = 250,
    kMetadataMirrorFile = 251,
};

struct Allocation {
    std::uint64_t length = 0;
    BlockAddress address;
    bool recorded = true;  // false: reads as zeros
};

struct FileEntry {
    BlockAddress address;  // the entry's own block
    std::uint8_t fileType = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    bool embedded = false;
    std::uint32_t embeddedOffset = 0;  // where embedded data starts inside the entry's block
    std::uint32_t embeddedLength = 0;
    std::vector<Allocation> allocations;
};

Result<FileEntry> readFileEntry(const UdfVolume& volume, BlockAddress address);

// Where the entry's data lies on the device, in file order.
Result<std::vector<Extent>> dataExtents(const UdfVolume& volume, const FileEntry& entry);

}  // namespace lodestack::discfs::udf
