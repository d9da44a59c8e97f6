#pragma once
// A writer has pulled exactly size() bytes; one more read must give 0. It catches a
// stream longer than it said, and completes what the stream keeps about itself
// (the block checksums close their last range there).

#include "platform/result.h"
#include "recorder/image/image_stream.h"

namespace lodestack::recorder {

Result<void> expectStreamEnd(image::ImageStream& stream);

}  // namespace lodestack::recorder
