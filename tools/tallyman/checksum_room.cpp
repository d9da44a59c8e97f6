/*
 * Works out the room the checksum list takes on a disc. chargeChecksumLines walks the tree once
 * and stores in sumsBytes each file's line length and each folder's total below it.
 * releaseChecksumLines later takes a placed file's bytes off every folder above it, so the folder
 * totals count only the lines still unplaced.
 */
#include "tools/tallyman/checksum_room.h"

#include <string>

#include "platform/checksums/checksums.h"
#include "platform/text/text.h"
#include "tools/common/disc_checksums.h"
#include "tools/tallyman/disc_list.h"

namespace lodestack::tallyman {
namespace {

// Folders nest no deeper than a listable path, so the recursion stays shallow.
std::uint64_t chargeList(NodeList& list, const std::string& folder) {
    std::uint64_t total = 0;
    for (auto& node : list) {
        const std::string discPath = joinDiscPath(folder, node->name);
        // A folder's figure is the sum of its children's, so the totals are built bottom-up before
        // each is added to its parent's.
        node->sumsBytes =
            node->isFolder ? chargeList(node->children, discPath) : checksumLineBytes(discPath);
        total += node->sumsBytes;
    }
    return total;
}

}  // namespace

std::uint64_t checksumLineBytes(std::string_view discPath) {
    // The length is measured on the escaped path, which is the form the list will hold, not on the
    // raw planned path.
    return checksums::sumsLineSize(text::escapeInvalidUtf8(discPath));
}

void chargeChecksumLines(NodeList& topLevel) {
    chargeList(topLevel, "");
}

std::optional<std::string> findReservedTopFolder(const NodeList& topLevel) {
    for (const auto& node : topLevel) {
        if (node->name == tools::kChecksumFolder) {
            return "/" + node->name;
        }
    }
    return std::nullopt;
}

void releaseChecksumLines(DirFileInfo& node, std::uint64_t bytes) {
    for (DirFileInfo* up = node.parent; up != nullptr; up = up->parent) {
        up->sumsBytes -= bytes;
    }
}

}  // namespace lodestack::tallyman
