#pragma once
// Builds small UDF volumes of any revision in memory, laid out as a read-only disc
// writer lays them out, and tells where each structure lies so tests can damage it.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "discfs/tests/support/sparse_image.h"

namespace lodestack::discfs::testing {

struct FixtureEntry {
    std::string path;  // "/"-separated; missing parent folders are added
    bool folder = false;
    std::string content;     // the file's first bytes
    std::uint64_t size = 0;  // when larger than content, the rest is zeros (never stored)
};

struct UdfFixtureOptions {
    std::uint16_t revision = 0x0201;  // 0x0250 and later get a metadata partition
    std::string label = "Fixture";
    bool embedSmallFiles = false;  // store files that fit inside their file entry
};

// Recording time of every entry: 2024-01-31 23:59:59 at UTC+1.
inline constexpr std::int64_t kFixtureTime = 1706741999;

struct UdfFixture {
    std::shared_ptr<SparseImage> image;
    std::uint64_t anchorOffset = 0;
    std::uint64_t logicalVolumeOffset = 0;
    std::uint64_t fileSetOffset = 0;
    std::uint64_t metadataFileOffset = 0;  // 0 without a metadata partition
    std::uint64_t metadataMirrorOffset = 0;
    std::map<std::string, std::uint64_t> entryOffset;      // file entry of each path ("" = root)
    std::map<std::string, std::uint64_t> directoryOffset;  // identifiers of each folder
    std::map<std::string, std::uint32_t> entryBlock;  // block of each file entry in its partition
    std::map<std::string, std::uint64_t> dataOffset;  // first byte of each stored file
};

UdfFixture buildUdfFixture(const std::vector<FixtureEntry>& tree, const UdfFixtureOptions& options);

// Recomputes the CRC and checksum of the descriptor whose tag starts at offset, so a
// test can change a field and keep the descriptor well-formed.
void resealTag(SparseImage& image, std::uint64_t offset);

}  // namespace lodestack::discfs::testing
