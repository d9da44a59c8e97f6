#pragma once
// ISO9660 (levels 1 and 2, with or without Joliet names) built by libisofs and read
// from its burn source as the image is produced: no image file is written first.

#include <memory>

#include "platform/result.h"
#include "recorder/image/disc_tree.h"
#include "recorder/image/image_stream.h"

namespace lodestack::image::iso {

// With `options.fileDigests` on a Joliet image, every file is hashed as libisofs reads
// it, and a name Joliet would change is refused. A late-content file's data goes last.
Result<std::unique_ptr<ImageStream>> makeIsoImageStream(DiscTree tree, const ImageOptions& options);

}  // namespace lodestack::image::iso
