#pragma once
// Turns a file tree into a disc image stream of the chosen file system.

#include <memory>
#include <vector>

#include "platform/result.h"
#include "recorder/image/image_stream.h"

namespace lodestack::image {

// The tree need not be sorted or complete: folders implied by a file's path are
// created, folders come before files and names are ordered with a-z taken as A-Z.
// Listed entries keep their mtimeSeconds; implied folders and the root take the
// image's timestamp. Fails (naming the path) on an empty or "."/".." component,
// invalid UTF-8, a name too long for the file system, a file too large for it, a path
// listed twice as a file or as both a file and a folder, or, when a Joliet image hashes
// its files, a name Joliet would not keep as it is. UDF opens sources only
// while streaming; libisofs starts reading them as soon as an ISO9660 stream exists,
// so make the stream when the write is about to begin.
Result<std::unique_ptr<ImageStream>> makeImageStream(std::vector<TreeEntry> tree,
                                                     const ImageOptions& options);

}  // namespace lodestack::image
