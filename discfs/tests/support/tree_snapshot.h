#pragma once
// Everything a disc holds, read through discfs: each folder and each file's bytes.

#include <map>
#include <string>

#include "discfs/disc_file_system.h"

namespace lodestack::discfs::testing {

// Folders map to "<folder>", files to their bytes. Reads each file in pieces of the
// given size, so reads cross extent boundaries.
Result<std::map<std::string, std::string>> snapshot(DiscFileSystem& fileSystem,
                                                    std::size_t pieceSize = 65536);

Result<std::string> readWholeFile(DiscFile& file, std::size_t pieceSize = 65536);

inline constexpr const char* kFolderMark = "<folder>";

}  // namespace lodestack::discfs::testing
