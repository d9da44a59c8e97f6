#pragma once
// An image file written through libburn's "stdio:<path>" pseudo-drive, answering
// like a recorder with a blank disc in it: blank while the file is absent or
// empty, written (never overwritten) once it holds data, and taking any write
// speed, since a file is written as fast as its file system allows. libburn
// writes a hidden partial image beside it (partial_image.h), which takes the
// image's name at finishDisc(): a write or verification that fails, or a writer
// killed midway, leaves nothing under that name, and the next attempt starts
// afresh.

#include <memory>
#include <string_view>

#include "recorder/recorder.h"

namespace lodestack::recorder::mmc {

Result<std::unique_ptr<Recorder>> openImageFileRecorder(std::string_view deviceId,
                                                        ProgressCallback progress,
                                                        RecorderLog& log);

}  // namespace lodestack::recorder::mmc
