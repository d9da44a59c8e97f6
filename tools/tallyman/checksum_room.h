#pragma once
// Room the disc's SHA256SUMS list takes: one line per file, its length known from the
// path the file will have on the disc, counted against the disc size like the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

// The line of one file whose path on the disc is `discPath` (as planned, before the
// "%XX" form of invalid bytes).
std::uint64_t checksumLineBytes(std::string_view discPath);

// Sets every node's `sumsBytes`: a file's line, a folder's total below it.
void chargeChecksumLines(NodeList& topLevel);

// The source path of a top-level node that would take the checksum list's folder at the
// disc root; on restore it would be mixed up with the list.
std::optional<std::string> findReservedTopFolder(const NodeList& topLevel);

// Takes bytes of a placed file's lines off the folders above it.
void releaseChecksumLines(DirFileInfo& node, std::uint64_t bytes);

}  // namespace lodestack::tallyman
