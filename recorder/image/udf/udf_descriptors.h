#pragma once
// The volume's fixed descriptors (recognition sequence, volume descriptors, integrity
// descriptor, anchors, file set descriptor), each filling one block.

#include <span>

#include "recorder/image/udf/udf_layout.h"

namespace lodestack::image::udf {

// `block` is one zeroed 2048-byte block. Metadata file entries are written by
// udf_entries.h; this handles every other Descriptor.
void writeVolumeDescriptor(const Layout& layout, Descriptor which, std::uint32_t tagLocation,
                           std::span<std::byte> block);

}  // namespace lodestack::image::udf
