#pragma once
// Where an endpoint lives in the runtime folder: <8 hex>.sock and <8 hex>.title.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::bus::detail {

inline constexpr const char* kSocketSuffix = ".sock";
inline constexpr const char* kTitleSuffix = ".title";

std::filesystem::path socketPath(const std::filesystem::path& folder, Handle handle);
std::filesystem::path titlePath(const std::filesystem::path& folder, Handle handle);

// Handles of the files with this suffix, ascending.
std::vector<Handle> listHandles(const std::filesystem::path& folder, const char* suffix);

std::string titleFileName(Handle handle);  // "<8 hex>.title"
// The window's title file in the folder (a descriptor), when it is a regular file.
std::optional<posix::UniqueFd> openTitle(int folderFd, Handle handle);
std::optional<std::string> readTitle(int folderFd, Handle handle);
// The window's title file in the folder (a descriptor), opened, when it holds exactly
// this title; reads no more than that.
std::optional<posix::UniqueFd> openTitleIfIs(int folderFd, Handle handle, std::string_view title);
Result<void> writeTitle(const std::filesystem::path& folder, Handle handle, std::string_view title);

// The title goes first, so a lookup never sees a title whose socket name is free
// for a new endpoint to take.
void removeEndpointFiles(const std::filesystem::path& folder, Handle handle);

// True when the endpoint answers connections; stale files are removed.
bool isLive(const std::filesystem::path& folder, Handle handle);

// True when this thread keeps an open connection to the socket from an earlier
// send: its endpoint is alive without a probe.
bool keptConnectionOpen(const std::filesystem::path& socket);

}  // namespace lodestack::bus::detail
