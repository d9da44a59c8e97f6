#pragma once
// The folder tree of a job's files, read once from FileInfo into compact arrays:
// one node per path component (split at "/"), each node's sub-folders sorted by
// name (case-sensitive) and its files in row order. A million-file job takes a few
// dozen bytes per file and is browsed without building a widget per node.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/result.h"

namespace lodestack::catalogue {

using FolderId = std::uint32_t;

// One FileInfo row: name and date live in the tree's text store.
struct FileEntry {
    std::uint64_t size = 0;
    std::uint64_t textAt = 0;  // name, then date
    std::uint32_t nameLength = 0;
    std::uint32_t dateLength = 0;
};

class FileTree {
public:
    // The invisible root; the top-level folders are its children.
    static constexpr FolderId kRoot = 0;

    // Every FileInfo row of the database; fails when the database or its FileInfo
    // table cannot be read.
    static Result<FileTree> load(const std::filesystem::path& database);

    std::size_t folderCount() const { return m_folders.size(); }
    std::uint64_t fileCount() const { return m_files.size(); }

    std::string_view folderName(FolderId folder) const;
    FolderId parent(FolderId folder) const { return m_folders[folder].parent; }
    // The folder's place among its parent's sorted children.
    std::uint32_t row(FolderId folder) const { return m_folders[folder].row; }
    std::span<const FolderId> children(FolderId folder) const;
    std::span<const FileEntry> files(FolderId folder) const;

    std::string_view fileName(const FileEntry& file) const;
    std::string_view fileDate(const FileEntry& file) const;

    // The folder at a "/"-separated path of components, if any.
    std::optional<FolderId> findFolder(std::string_view path) const;

private:
    friend class FileTreeBuilder;
    struct Folder {
        FolderId parent = 0;
        std::uint32_t row = 0;
        std::uint64_t nameAt = 0;
        std::uint32_t nameLength = 0;
        std::uint32_t childBegin = 0;  // into m_childIds
        std::uint32_t childEnd = 0;
        std::uint64_t fileBegin = 0;  // into m_files
        std::uint64_t fileEnd = 0;
    };
    std::vector<Folder> m_folders;
    std::vector<FolderId> m_childIds;
    std::vector<FileEntry> m_files;
    std::string m_text;
};

// Builds a tree from rows in table order; the database reader and tests feed it.
class FileTreeBuilder {
public:
    FileTreeBuilder();
    void add(std::string_view folderPath, std::string_view name, std::uint64_t size,
             std::string_view date);
    FileTree finish() &&;

private:
    FolderId folderFor(std::string_view folderPath);
    FolderId child(FolderId parent, std::string_view name);

    FileTree m_tree;
    std::vector<FolderId> m_fileFolders;                 // the folder of each file, in row order
    std::unordered_map<std::string, FolderId> m_lookup;  // parent id bytes + name
    std::string m_lastPath;
    FolderId m_lastFolder = FileTree::kRoot;
    bool m_hasLast = false;
};

}  // namespace lodestack::catalogue
