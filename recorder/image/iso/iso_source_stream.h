#pragma once
// libisofs reads every file through these streams: a source that changed or vanished
// after planning is caught by SourceFile and reported with its name instead of being
// padded or cut by the library; a hashed image's files are hashed as they are read; a
// late-content file is made when libisofs reaches it, after every other file.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/result.h"
#include "recorder/image/disc_tree.h"
#include "recorder/image/file_hasher.h"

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

// What the file streams of one image share with the image stream that reads it.
struct ImageFiles {
    // With `digests`, every file with data but a late-content one is hashed as it is read.
    ImageFiles(DiscTree discTree, std::vector<FileDigest>* digests);

    const DiscTree tree;
    SourceFailure failure;
    const std::unique_ptr<FileHasher> hasher;  // only libisofs's writer thread feeds it
};

// A new libisofs stream (one reference, owned by the caller until it is given to
// iso_tree_add_new_file) for the file `node` of the shared tree.
iso_stream* makeFileStream(std::shared_ptr<ImageFiles> files, std::uint32_t node);

}  // namespace lodestack::image::iso
