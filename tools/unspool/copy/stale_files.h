#pragma once
// Working files of a killed run: unspool names them "<prefix><pid>-<anything>",
// so a later run can tell those of processes that no longer exist and remove them.

#include <string>
#include <string_view>

namespace lodestack::unspool {

// "<prefix><this process id>-".
std::string workFilePrefix(std::string_view prefix);

// Removes, once per folder and run, the entries of the open folder named
// "<prefix><pid>-...<suffix>" whose process has ended.
void removeStaleWorkFiles(int folderFd, std::string_view prefix, std::string_view suffix);

}  // namespace lodestack::unspool
