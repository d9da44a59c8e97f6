#pragma once
// The files of a disc in the order they are listed, each with the folder it is
// restored into. Segment files of split files are marked; an entry that cannot be
// restored safely (a name that could lead outside the folder, a folder that cannot
// be listed) stays in the list with its problem, so that it is reported, not lost.
// The root folder ".lodestack" holds the disc's checksum list and is never listed.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "discfs/disc_file_system.h"
#include "tools/unspool/copy/restore_folder.h"
#include "tools/unspool/copy/segment_names.h"
#include "tools/unspool/description/restore_description.h"

namespace lodestack::unspool {

// Why an entry cannot be restored, and the destination it would have had.
struct CopyProblem {
    std::string reason;
    std::string destination;
};

// A million of these are held at once for a large disc, so what most files lack
// (a segment name, a problem) is held by pointer.
struct COPYINFO {
    std::unique_ptr<const SegmentName> segment;  // set for a segment file
    std::uint64_t size = 0;
    std::string discPath;    // "<device id>:/<path on the disc>"
    std::string pathOnDisc;  // without the device id
    RestoreFolder folder;
    std::string name;
    std::unique_ptr<const CopyProblem> problem;

    bool isSegment() const { return segment != nullptr; }
};

struct CopyList {
    // Grown a block at a time: a vector of a million records would hold its old and new
    // buffers at once each time it grew.
    std::deque<COPYINFO> records;
    std::uint64_t totalBytes = 0;
    // Restoring to the old place: the folder whose free space is asked (the last
    // top-level folder met).
    std::string oldPlaceFolder;
};

// Lists the disc from its root into root (the restore folder; ignored when
// restoring to the old place, where the disc's top folders become "/" + name).
// A file is a segment only when its path on the disc is one of segments.
CopyList buildCopyList(discfs::DiscFileSystem& disc, std::string_view deviceId, RestoreMode mode,
                       const RestoreFolder& root, const std::unordered_set<std::string>& segments);

}  // namespace lodestack::unspool
