#pragma once
// What the planning walk writes to, as small interfaces: the real ones write files
// and the index database; tests record what was asked.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace lodestack::tallyman {

// One disc list at a time, taken line by line so a list of a million lines never sits
// in memory whole. Nothing appears under the path until finish succeeds; a failure
// on the way is kept and returned by finish, so the plan stops where it always did.
class DiscListStore {
public:
    virtual ~DiscListStore() = default;
    virtual void start(const std::string& path) = 0;
    virtual void addLine(std::string_view line) = 0;
    virtual Result<void> finish() = 0;
    // Drops the list being written.
    virtual void abandon() = 0;
    // The list is complete: its wait for the disk may start now and overlap the work
    // before finish(), which still publishes it and tells how the wait ended.
    virtual void syncAhead() {}
};

// Streams one source file into consecutive segment files.
class FileSplitter {
public:
    virtual ~FileSplitter() = default;
    virtual Result<void> open(const std::string& sourcePath) = 0;
    // Creates (or replaces) the segment file and copies the next bytes into it; fails
    // unless exactly that many bytes were copied and the file was closed cleanly.
    virtual Result<void> writeSegment(const std::string& segmentPath, std::uint64_t bytes) = 0;
    virtual void close() = 0;
};

struct IndexedFile {
    std::string_view folder;   // destination folder on the disc, raw bytes
    std::string_view name;     // name on the disc (a segment's numbered name)
    std::string_view ownName;  // the file's own name, which gives the type
    std::uint64_t size = 0;
    int discIndex = 0;
    std::int64_t lastWriteTime = 0;  // seconds since the epoch, UTC
};

// Every call but rollback can fail (a full disk, a read-only file): the plan then
// stops, since an index without its rows would be reported as a success.
class FileIndex {
public:
    virtual ~FileIndex() = default;
    virtual Result<void> begin() = 0;
    virtual Result<void> addFile(const IndexedFile& file) = 0;
    virtual Result<void> commit() = 0;
    virtual void rollback() = 0;
};

}  // namespace lodestack::tallyman
