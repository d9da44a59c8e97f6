#pragma once
// File entries (FE before 2.00, extended file entries from 2.00 on) and the file
// identifiers that make up a folder's data.

#include <cstdint>
#include <span>
#include <vector>

#include "recorder/image/udf/udf_layout.h"

namespace lodestack::image::udf {

// The entry of tree node `node` into one zeroed block.
void writeNodeEntry(const Layout& layout, std::uint32_t node, std::span<std::byte> block);

// The entry of the metadata file or its mirror (2.50+) into one zeroed block.
void writeMetadataFileEntry(const Layout& layout, bool mirror, std::span<std::byte> block);

// The identifiers of folder `node`, zero-filled to whole blocks.
void buildFolderData(const Layout& layout, std::uint32_t node, std::vector<std::byte>& out);

}  // namespace lodestack::image::udf
