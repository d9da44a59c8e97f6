#pragma once
// The source tree: every folder and file that takes part in a job, built from the
// job's source paths and listed once, then sorted for the planning walk.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::tallyman {

struct DirFileInfo {
    bool isFolder = false;
    bool enumerated = false;  // only a fully listed folder may go onto a disc whole
    bool placed = false;
    // A file: its size. A folder: the total of the files below it not yet on a disc.
    std::uint64_t size = 0;
    // With checksums on: a file's SHA256SUMS line; a folder: the lines below it not yet on a disc.
    std::uint64_t sumsBytes = 0;
    std::vector<std::unique_ptr<DirFileInfo>> children;
    DirFileInfo* parent = nullptr;
    std::int64_t lastWriteTime = 0;  // files only: seconds since the epoch, UTC
    std::string name;                // one path component, raw bytes
};

using NodeList = std::vector<std::unique_ptr<DirFileInfo>>;

struct DirectoryEntry {
    std::string name;
    bool isFolder = false;
    std::uint64_t size = 0;
    std::int64_t lastWriteTime = 0;
};

// What the tree needs from the file system. Entries that are neither regular files
// nor folders (links, sockets, devices) never come out of it.
class SourceLister {
public:
    virtual ~SourceLister() = default;
    // The entry of the path itself; nullopt when it is missing or of another kind.
    virtual std::optional<DirectoryEntry> lookUp(const std::string& path) = 0;
    // The folder's regular files and folders; nullopt when it cannot be listed.
    virtual std::optional<std::vector<DirectoryEntry>> list(const std::string& folder) = 0;
};

class SourceTree {
public:
    explicit SourceTree(SourceLister& lister) : m_lister(lister) {}

    // Adds one absolute source path and lists it at once. Nodes that exist already
    // are reused and a listed folder is not listed again, so overlapping sources add
    // nothing twice. Missing, relative and special paths are ignored.
    void addSource(std::string_view path);

    // Folders before files; names by UTF-16 code unit with a to z taken as A to Z.
    void sort();

    std::uint64_t largestFileSize() const { return m_largestFileSize; }
    // Folders whose content could not be listed: planning them as empty would lose it.
    const std::vector<std::string>& unlistableFolders() const { return m_unlistable; }
    NodeList& topLevel() { return m_topLevel; }
    const NodeList& topLevel() const { return m_topLevel; }

private:
    // Takes the entry's name.
    DirFileInfo& appendNode(NodeList& list, DirFileInfo* parent, DirectoryEntry&& entry);
    void recordFile(DirFileInfo& node, const DirectoryEntry& entry);
    std::uint64_t enumerate(DirFileInfo& folder, const std::string& path);

    SourceLister& m_lister;
    NodeList m_topLevel;
    std::uint64_t m_largestFileSize = 0;
    std::vector<std::string> m_unlistable;
};

// Folder sizes count the bytes below them that are not yet on a disc.
void addToAncestors(DirFileInfo& node, std::uint64_t bytes);
void subtractFromAncestors(DirFileInfo& node, std::uint64_t bytes);

// Sort key of a name: its UTF-16 code units, with a to z raised to A to Z.
std::u16string nameSortKey(std::string_view name);

}  // namespace lodestack::tallyman
