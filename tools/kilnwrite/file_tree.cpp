#include "tools/kilnwrite/file_tree.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/text/text.h"

namespace lodestack::kilnwrite {

namespace {

enum class EntryKind { Missing, File, Folder, System };

struct SourceEntry {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
};

// Links, devices, sockets and pipes count as system entries and are left out.
SourceEntry lookUp(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {};
    }
    const EntryKind kind = S_ISREG(info.st_mode)   ? EntryKind::File
                           : S_ISDIR(info.st_mode) ? EntryKind::Folder
                                                   : EntryKind::System;
    return {kind, static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec};
}

std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) {
            parts.push_back(part);
        }
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return parts;
}

bool removeTrailingSlash(std::string_view& text) {
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
        return true;
    }
    return false;
}

void collectEntries(const DirFileInfo& node, const std::string& parentPath, std::int64_t nowSeconds,
                    std::vector<image::TreeEntry>& out) {
    const std::string path =
        (parentPath.empty() ? "" : parentPath + "/") + text::escapeInvalidUtf8(node.name);
    const bool listed = !node.isFolder || !node.sourcePath.empty() || node.children.empty();
    if (listed) {
        out.push_back({path, node.sourcePath, node.isFolder, node.size,
                       node.sourcePath.empty() ? nowSeconds : node.mtimeSeconds});
    }
    for (const auto& child : node.children) {
        collectEntries(*child, path, nowSeconds, out);
    }
}

}  // namespace

DirFileInfo& FileTree::findOrCreate(std::vector<std::unique_ptr<DirFileInfo>>& list,
                                    std::string_view name, bool isFolder) {
    // Names on Linux are case-sensitive: only an exact match is the same node. The
    // last match wins, as the list rules say.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->name == name) {
            return **it;
        }
    }
    auto node = std::make_unique<DirFileInfo>();
    node->name = std::string(name);
    node->isFolder = isFolder;
    list.push_back(std::move(node));
    return *list.back();
}

void FileTree::addDataValue(std::string_view value) {
    const bool valueEndedWithSlash = removeTrailingSlash(value);
    const std::size_t lt = value.find('<');
    if (lt == std::string_view::npos) {
        return;
    }
    std::string_view destination = text::trimControl(value.substr(0, lt));
    const std::string_view sourceText = text::trimControl(value.substr(lt + 1));
    const bool destinationEndedWithSlash = removeTrailingSlash(destination);
    if (destination.empty() || sourceText.empty()) {
        return;
    }
    const std::string destinationPath = text::decodeLineSafePath(destination);
    const std::filesystem::path source = text::decodeLineSafePath(sourceText);
    const auto parts = components(destinationPath);
    if (parts.empty()) {
        return;
    }
    const SourceEntry entry = lookUp(source);
    if (entry.kind == EntryKind::Missing || entry.kind == EntryKind::System) {
        // Only "/folder/<missing/" asks for an empty folder on the disc.
        if (destinationPath.starts_with('/') && valueEndedWithSlash && destinationEndedWithSlash) {
            auto* list = &m_top;
            for (std::string_view part : parts) {
                list = &findOrCreate(*list, part, true).children;
            }
        }
        return;
    }
    auto* list = &m_top;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        list = &findOrCreate(*list, parts[i], true).children;
    }
    DirFileInfo& leaf = findOrCreate(*list, parts.back(), entry.kind == EntryKind::Folder);
    leaf.sourcePath = source;
    leaf.size = entry.size;
    leaf.mtimeSeconds = entry.mtimeSeconds;
    if (entry.kind == EntryKind::Folder) {
        addFolderContent(leaf, source);
    }
}

void FileTree::addFolderContent(DirFileInfo& folder, const std::filesystem::path& source) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(source.c_str()), ::closedir);
    if (!dir) {
        return;
    }
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view name = item->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::filesystem::path path = source / std::string(name);
        const SourceEntry entry = lookUp(path);
        if (entry.kind != EntryKind::File && entry.kind != EntryKind::Folder) {
            continue;
        }
        DirFileInfo& node = findOrCreate(folder.children, name, entry.kind == EntryKind::Folder);
        node.sourcePath = path;
        node.size = entry.size;
        node.mtimeSeconds = entry.mtimeSeconds;
        if (entry.kind == EntryKind::Folder) {
            addFolderContent(node, path);
        }
    }
}

std::vector<image::TreeEntry> FileTree::entries(std::int64_t nowSeconds) const {
    // The image builder puts folders first and sorts names itself.
    std::vector<image::TreeEntry> out;
    for (const auto& node : m_top) {
        collectEntries(*node, "", nowSeconds, out);
    }
    return out;
}

}  // namespace lodestack::kilnwrite
