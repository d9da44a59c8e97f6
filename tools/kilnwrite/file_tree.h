#pragma once
// The disc's file tree as the disc list's "Data"/"File" lines describe it
// (DirFileInfo of the writer): nodes named by path components on the disc, each
// file or listed folder with the source it is read from. A line is never skipped
// silently: a source that cannot be read, a destination used twice or a path no
// disc can hold stops the tree with the problem named.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "recorder/image/image_stream.h"

namespace lodestack::kilnwrite {

struct DirFileInfo {
    bool isFolder = false;
    std::string name;  // raw bytes of the component on the disc
    // Empty for a folder that is only a path component. A plain string: a million of
    // them stay in memory while the disc streams, and a parsed path costs six times more.
    std::string sourcePath;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::vector<std::unique_ptr<DirFileInfo>> children;
    // The children by name; the keys view the children's own names.
    std::unordered_map<std::string_view, DirFileInfo*> childByName;
};

struct SourceProblem {
    std::string path;  // the source, or the destination when that is at fault
    std::string reason;
};

class FileTree {
public:
    // One "Data"/"File" value, "destination<source" with line-safe escaped paths.
    // A value without both paths names nothing and is ignored, as the disc list
    // rules say. After the first problem further values are ignored.
    void addDataValue(std::string_view value);

    bool empty() const { return m_root.children.empty(); }
    const std::optional<SourceProblem>& problem() const { return m_problem; }

    // Every file, and every folder that has a source or is empty, as image entries;
    // implied folders are left to the image builder. Names that are not UTF-8
    // carry their bad bytes as "%XX".
    std::vector<image::TreeEntry> entries(std::int64_t nowSeconds) const;

private:
    std::optional<SourceProblem> addSource(const std::string& destination,
                                           const std::string& source, bool folderForm);
    std::optional<SourceProblem> addFolderContent(DirFileInfo& folder, const std::string& discPath);

    DirFileInfo m_root;  // the disc root: only its children are entries
    std::optional<SourceProblem> m_problem;
};

}  // namespace lodestack::kilnwrite
