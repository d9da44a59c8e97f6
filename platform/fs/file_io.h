#pragma once
// Whole-file reading and replacing. A replaced file is written beside itself and
// renamed over the old one, so a reader sees either the old or the new bytes, never
// a half-written file.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lodestack::fs {

// Error code ENOENT tells a missing file from one that cannot be read.
Result<std::string> readFileBytes(const std::filesystem::path& file);

// Replaces (or creates) the file. An existing file keeps its permission bits; a
// symbolic link keeps pointing at the file it names. The folder must exist.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

}  // namespace lodestack::fs
