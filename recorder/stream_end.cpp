/*
 * Turns a failed final read, or any byte that read returns, into a SourceFailed recorder error;
 * only a read of zero bytes counts as success.
 */
#include "recorder/stream_end.h"

#include "recorder/recorder.h"

namespace lodestack::recorder {

Result<void> expectStreamEnd(image::ImageStream& stream) {
    std::byte extra[image::kBlockSize];
    auto got = stream.read(extra);
    if (!got) {
        return recorderError(Exception::SourceFailed, got.error().message);
    }
    if (*got != 0) {
        return recorderError(Exception::SourceFailed, "the image is longer than its size");
    }
    return {};
}

}  // namespace lodestack::recorder
