#pragma once
// The disc's file tree as the disc list's "Data"/"File" lines describe it
// (DirFileInfo of the writer): nodes named by path components on the disc, each
// file or listed folder with the source it is read from.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/image/image_stream.h"

namespace lodestack::kilnwrite {

struct DirFileInfo {
    bool isFolder = false;
    std::string name;                  // raw bytes of the component on the disc
    std::filesystem::path sourcePath;  // empty for a folder that is only a path component
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::vector<std::unique_ptr<DirFileInfo>> children;
};

class FileTree {
public:
    // One "Data"/"File" value, "destination<source" with line-safe escaped paths.
    // Lines that name nothing usable are ignored, as the disc list rules say.
    void addDataValue(std::string_view value);

    bool empty() const { return m_top.empty(); }

    // Every file, and every folder that has a source or is empty, as image entries;
    // implied folders are left to the image builder. Names that are not UTF-8
    // carry their bad bytes as "%XX".
    std::vector<image::TreeEntry> entries(std::int64_t nowSeconds) const;

private:
    DirFileInfo& findOrCreate(std::vector<std::unique_ptr<DirFileInfo>>& list,
                              std::string_view name, bool isFolder);
    void addFolderContent(DirFileInfo& folder, const std::filesystem::path& source);

    std::vector<std::unique_ptr<DirFileInfo>> m_top;
};

}  // namespace lodestack::kilnwrite
