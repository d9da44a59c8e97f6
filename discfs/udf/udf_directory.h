#pragma once
// A UDF directory's bytes: a packed list of file identifier descriptors, each naming
// a child and the block of its file entry.

#include <string>
#include <vector>

#include "discfs/udf/udf_volume.h"

namespace lodestack::discfs::udf {

struct FileIdentifier {
    std::string name;  // UTF-8
    bool isFolder = false;
    LongAd icb;
};

// The children, without the parent entry and deleted entries.
Result<std::vector<FileIdentifier>> parseDirectory(Bytes directory);

}  // namespace lodestack::discfs::udf
