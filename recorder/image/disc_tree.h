#pragma once
// The disc's tree as both writers walk it: complete (implied folders created),
// checked, sorted (folders first, then names with a-z taken as A-Z) and numbered
// breadth first, so a folder's children are consecutive and an image's layout
// depends only on the tree, never on the order entries were listed in.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "recorder/image/image_stream.h"

namespace lodestack::image {

struct DiscNode {
    std::string name;  // one UTF-8 path component; empty for the root
    bool isFolder = false;
    std::string source;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::function<Result<std::string>()> lateContent = {};  // see TreeEntry
    std::uint32_t parent = 0;
    std::uint32_t firstChild = 0;  // children are nodes [firstChild, firstChild + childCount)
    std::uint32_t childCount = 0;
};

struct DiscTree {
    std::vector<DiscNode> nodes;  // nodes[0] is the root

    std::string pathOf(std::uint32_t index) const;  // "a/b/c", for messages
};

Result<DiscTree> buildDiscTree(std::vector<TreeEntry> entries, std::int64_t defaultTime);

// The order of names within one folder's files or folders.
bool nameSortsBefore(const std::string& a, const std::string& b);

}  // namespace lodestack::image
