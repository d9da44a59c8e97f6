#pragma once
// What the archive screen's folder tree lists: the top nodes of the machine, and a
// folder's entries with folders before files, sorted by name without regard to
// case in the user's locale. Entries that the count skips (symbolic links,
// sockets, FIFOs, device nodes) and the mount points of optical discs are never
// offered.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

struct FolderEntry {
    std::string path;
    bool isFolder = false;
};

// "/" and the home folder.
std::vector<FolderEntry> topFolders(const std::string& homeFolder);

// Mount points of optical media in a /proc/self/mountinfo text: an iso9660 or udf
// file system, or a source on /dev/sr*.
std::set<std::string, std::less<>> opticalMountPoints(std::string_view mountInfo);
std::set<std::string, std::less<>> opticalMountPoints();  // of this machine

// The folder's entries, sorted; nullopt when the folder cannot be read. Entries for
// which hidden() is true are left out.
std::optional<std::vector<FolderEntry>> listFolder(
    const std::string& folder, const std::function<bool(const std::string&)>& hidden);

// Folders first, then names without regard to case (locale order), then exactly:
// the indices of the entries in that order.
std::vector<std::size_t> sortedOrder(const std::vector<FolderEntry>& entries);

}  // namespace lodestack::corvath
