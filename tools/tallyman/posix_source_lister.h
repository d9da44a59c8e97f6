#pragma once
// The source tree's view of the real file system. Symbolic links, sockets, FIFOs
// and device nodes are left out, as the archive screen's count leaves them out;
// hidden (dot) entries are included.

#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

class PosixSourceLister : public SourceLister {
public:
    std::optional<DirectoryEntry> lookUp(const std::string& path) override;
    std::optional<std::vector<DirectoryEntry>> list(const std::string& folder) override;
};

}  // namespace lodestack::tallyman
