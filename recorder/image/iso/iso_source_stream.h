#pragma once
// libisofs reads every file through this stream, so a source that changed or vanished
// after planning is caught by SourceFile and reported with its name instead of being
// padded or cut by the library.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/result.h"

struct iso_stream;

namespace lodestack::image::iso {

// The first source failure of one image, shared by its file streams (libisofs's
// writer thread) and the image stream that reports it (the reading thread).
class SourceFailure {
public:
    void record(Error error);
    std::optional<Error> first() const;

private:
    mutable std::mutex m_mutex;
    std::optional<Error> m_error;
};

// A new libisofs stream (one reference, owned by the caller until it is given to
// iso_tree_add_new_file) reading `path`, which must still have `plannedSize` bytes.
iso_stream* makeSourceStream(const std::filesystem::path& path, std::uint64_t plannedSize,
                             std::uint64_t serial, std::shared_ptr<SourceFailure> failure);

}  // namespace lodestack::image::iso
