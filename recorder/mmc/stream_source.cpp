/*
 * Adapts an ImageStream to libburn's burn_source callback table. makeStreamSource allocates a
 * version-1 source whose data points at the caller's state. libburn then calls readStream, which
 * fills each buffer under the state's mutex and keeps the first stream error in failure. The size
 * comes from the stream, set_size and cancel accept without acting, and freeStreamSource hands the
 * source to burn_source_free.
 */
#include "recorder/mmc/stream_source.h"

#include <libburn/libburn.h>

#include <cstdlib>
#include <span>

namespace lodestack::recorder::mmc {

namespace {

StreamSourceState& stateOf(burn::burn_source* source) {
    return *static_cast<StreamSourceState*>(source->data);
}

// Reads until the buffer is full or the stream returns 0, so a short count means the end. For
// example, a 32768-byte buffer over a stream with 5000 bytes left returns 5000.
int readStream(burn::burn_source* source, unsigned char* buffer, int size) {
    StreamSourceState& state = stateOf(source);
    std::lock_guard lock(state.mutex);
    // After one failure, every later call returns -1 without touching the stream.
    if (state.failure) {
        return -1;
    }
    auto out = std::span(reinterpret_cast<std::byte*>(buffer), static_cast<std::size_t>(size));
    std::size_t filled = 0;
    // libburn wants whole buffers until the end.
    while (filled < out.size()) {
        auto got = state.stream->read(out.subspan(filled));
        if (!got) {
            state.failure = got.error();
            return -1;
        }
        if (*got == 0) {
            break;
        }
        filled += *got;
    }
    return static_cast<int>(filled);
}

off_t streamSize(burn::burn_source* source) {
    return static_cast<off_t>(stateOf(source).stream->size());
}

int setSize(burn::burn_source*, off_t) {
    return 1;
}
// The state belongs to the caller, so there is nothing to free here.
void freeData(burn::burn_source*) {}
int cancel(burn::burn_source*) {
    return 1;
}

}  // namespace

void* makeStreamSource(StreamSourceState& state) {
    auto* source = static_cast<burn::burn_source*>(std::calloc(1, sizeof(burn::burn_source)));
    if (source == nullptr) {
        return nullptr;
    }
    // This one reference is the caller's and is released through freeStreamSource.
    source->refcount = 1;
    source->read = nullptr;  // version 1: read_xt does the reading
    source->get_size = streamSize;
    source->set_size = setSize;
    source->free_data = freeData;
    source->data = &state;
    source->version = 1;
    source->read_xt = readStream;
    source->cancel = cancel;
    return source;
}

void freeStreamSource(void* source) {
    if (source != nullptr) {
        burn::burn_source_free(static_cast<burn::burn_source*>(source));
    }
}

}  // namespace lodestack::recorder::mmc
