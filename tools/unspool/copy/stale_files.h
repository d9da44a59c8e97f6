#pragma once
// Working files of a killed run: unspool names them "<prefix><pid>-<anything>",
// so a later run can tell those of processes that no longer exist and remove them.

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>

namespace lodestack::unspool {

// "<prefix><this process id>-".
std::string workFilePrefix(std::string_view prefix);

// Removes, once per folder and run, the entries of the open folder named
// "<prefix><pid>-...<suffix>" whose process has ended.
void removeStaleWorkFiles(int folderFd, std::string_view prefix, std::string_view suffix);
// The same for a folder whose identity (device and inode) is known already.
void removeStaleWorkFiles(int folderFd, std::pair<dev_t, ino_t> folderId, std::string_view prefix,
                          std::string_view suffix);

}  // namespace lodestack::unspool
