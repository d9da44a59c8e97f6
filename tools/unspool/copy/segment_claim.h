#pragma once
// Which temporary names the segments of a split file take. The name hashes the
// file's path on the disc, and unrelated paths can hash alike (folders "01" and
// "10"), so each stem in the temporary folder is claimed by a small note naming
// the path that owns it; a path that finds its stem owned by another takes the
// next free value. Segments of one file meet under one stem across runs.

#include <optional>
#include <string>
#include <string_view>

#include "tools/unspool/copy/copy_list.h"

namespace lodestack::unspool {

// The note beside a stem's segments: "<stem>.path".
std::string segmentClaimNote(std::string_view stem);

// "<file name>.<hash>" owned by relativePath (the segment's path on the disc
// without its suffix); nothing when the folder cannot hold the note.
std::optional<std::string> claimSegmentStem(const std::string& temporaryFolder,
                                            std::string_view fileName,
                                            std::string_view relativePath);

// The claimed stem of a segment record.
std::optional<std::string> claimSegmentStem(const std::string& temporaryFolder,
                                            const COPYINFO& record);

}  // namespace lodestack::unspool
