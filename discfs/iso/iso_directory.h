#pragma once
// ISO9660 directory records: names (Joliet or primary), flags, dates, and files
// recorded in several extents (one record per extent, all but the last marked).

#include <vector>

#include "discfs/core/tree_file_system.h"
#include "discfs/iso/iso_volume.h"

namespace lodestack::discfs::iso {

// The node of one record (the root's, or a single-extent child's).
Result<TreeNode> nodeFromRecord(Bytes record, const IsoVolume& volume);

// The children of a directory, without its "." and ".." records.
Result<std::vector<TreeNode>> parseIsoDirectory(Bytes directory, const IsoVolume& volume);

}  // namespace lodestack::discfs::iso
