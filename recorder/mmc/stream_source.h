#pragma once
// An image stream as the data source libburn pulls a track from. libburn reads it
// on its own writer thread; the first failure is kept for the caller, because
// libburn itself only sees a premature end.

#include <memory>
#include <mutex>
#include <optional>

#include "platform/result.h"
#include "recorder/image/image_stream.h"

namespace lodestack::recorder::mmc {

struct StreamSourceState {
    image::ImageStream* stream = nullptr;
    std::mutex mutex;
    std::optional<Error> failure;
};

// Returns an opaque burn_source* (as void*, so this header stays free of libburn);
// the state must outlive the source.
void* makeStreamSource(StreamSourceState& state);
void freeStreamSource(void* source);

}  // namespace lodestack::recorder::mmc
