/*
 * Answers the source tree's questions from the file system. lookUp describes one entry and names
 * it by its path's last component, and list collects a folder's entries in the order
 * fs::visitSourceFolder visits them. Either gives nullopt when fs reports no entry or the folder
 * cannot be opened.
 */
#include "tools/tallyman/posix_source_lister.h"

#include "platform/fs/source_entries.h"

namespace lodestack::tallyman {
namespace {

// A path without a slash is its own name, and a path ending in a slash gives an empty name.
std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

DirectoryEntry directoryEntry(std::string name, const fs::SourceEntry& entry) {
    return {std::move(name), entry.isFolder, entry.size, entry.lastWriteTime};
}

}  // namespace

std::optional<DirectoryEntry> PosixSourceLister::lookUp(const std::string& path) {
    const auto entry = fs::sourceEntryAt(path);
    if (!entry) {
        return std::nullopt;
    }
    return directoryEntry(lastComponent(path), *entry);
}

std::optional<std::vector<DirectoryEntry>> PosixSourceLister::list(const std::string& folder) {
    std::vector<DirectoryEntry> entries;
    const bool opened = fs::visitSourceFolder(folder, [&](std::string_view name,
                                                          const fs::SourceEntry& entry) {
        entries.push_back(directoryEntry(std::string(name), entry));
        return true;
    });
    if (!opened) {
        return std::nullopt;
    }
    return entries;
}

}  // namespace lodestack::tallyman
