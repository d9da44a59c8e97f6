#pragma once
// What an archive takes from the file system: folders and regular files. Symbolic
// links (never followed), sockets, FIFOs and device nodes are skipped, by the
// planner and by the archive screen's count and tree alike, so their counts agree.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lodestack::fs {

struct SourceEntry {
    bool isFolder = false;
    std::uint64_t size = 0;          // files only
    std::int64_t lastWriteTime = 0;  // files only: seconds since the epoch
};

// The entry the path names; nullopt when it is missing or of a skipped kind.
std::optional<SourceEntry> sourceEntryAt(const std::string& path);

// Calls visit for each kept entry of the folder, in directory order, until it
// returns false. "." and "..", skipped kinds and entries that vanished since they
// were listed never reach it. False when the folder cannot be opened.
using SourceVisitor = std::function<bool(std::string_view name, const SourceEntry& entry)>;
bool visitSourceFolder(const std::string& folder, const SourceVisitor& visit);

// The path of an entry the visit named: "<folder>/<name>", one "/" between.
std::string childPath(std::string_view folder, std::string_view name);

}  // namespace lodestack::fs
