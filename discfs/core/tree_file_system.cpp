#include "discfs/core/tree_file_system.h"

#include <cerrno>

namespace lodestack::discfs {
namespace {

// Directory contents kept for repeated walks; dropped all at once when exceeded.
constexpr std::size_t kMaxCachedNodes = 200'000;

Result<std::vector<std::string>> splitPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..") {
            return makeError("invalid path on the disc: " + std::string(path), EINVAL);
        }
        if (!part.empty()) {
            parts.emplace_back(part);
        }
        start = end + 1;
    }
    return parts;
}

std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

std::optional<std::string> unsafeNameReason(std::string_view name) {
    if (name.empty()) {
        return "an empty name";
    }
    if (name == "." || name == "..") {
        return "the name \"" + std::string(name) + "\"";
    }
    if (name.find('/') != std::string_view::npos) {
        return "a name with \"/\"";
    }
    if (name.find('\0') != std::string_view::npos) {
        return "a name with a NUL character";
    }
    return std::nullopt;
}

Result<void> TreeFileSystem::claimFolder(const TreeNode& folder, const std::string& path) {
    const auto [owner, added] = m_folderPaths.emplace(folder.key, path);
    if (!added && owner->second != path) {
        return makeError("the folder \"" + path + "\" on " + m_device->name() +
                             " is the folder \"" + owner->second +
                             "\" again: the directory structure is damaged",
                         ELOOP);
    }
    return {};
}

Result<const std::vector<TreeNode>*> TreeFileSystem::children(const TreeNode& folder,
                                                              const std::string& path) {
    if (auto claimed = claimFolder(folder, path); !claimed) {
        return claimed.error();
    }
    if (auto cached = m_cache.find(folder.key); cached != m_cache.end()) {
        return &cached->second;
    }
    auto read = readChildren(folder);
    if (!read) {
        return makeError("cannot read the folder \"" + path + "\" on " + m_device->name() + ": " +
                             read.error().message,
                         read.error().code);
    }
    for (const auto& child : *read) {
        if (auto reason = unsafeNameReason(child.entry.name)) {
            return makeError(
                "the folder \"" + path + "\" on " + m_device->name() + " holds " + *reason, EILSEQ);
        }
    }
    if (m_cachedNodes + read->size() > kMaxCachedNodes) {
        m_cache.clear();
        m_cachedNodes = 0;
    }
    m_cachedNodes += read->size();
    return &m_cache.emplace(folder.key, std::move(*read)).first->second;
}

Result<TreeFileSystem::Resolved> TreeFileSystem::resolve(std::string_view path) {
    auto parts = splitPath(path);
    if (!parts) {
        return parts.error();
    }
    TreeNode node = rootNode();
    std::string walked;
    for (const auto& part : *parts) {
        if (!node.entry.isFolder) {
            return makeError("\"" + walked + "\" on " + m_device->name() + " is not a folder",
                             ENOTDIR);
        }
        auto list = children(node, walked);
        if (!list) {
            return list.error();
        }
        walked = joined(walked, part);
        const TreeNode* found = nullptr;
        for (const auto& child : **list) {
            if (child.entry.name == part) {
                found = &child;
                break;
            }
        }
        if (found == nullptr) {
            return makeError("\"" + walked + "\" does not exist on " + m_device->name(), ENOENT);
        }
        node = *found;
    }
    return Resolved{std::move(node), std::move(walked)};
}

Result<std::vector<DiscEntry>> TreeFileSystem::listFolder(std::string_view path) {
    auto folder = resolve(path);
    if (!folder) {
        return folder.error();
    }
    if (!folder->node.entry.isFolder) {
        return makeError("\"" + folder->path + "\" on " + m_device->name() + " is not a folder",
                         ENOTDIR);
    }
    auto list = children(folder->node, folder->path);
    if (!list) {
        return list.error();
    }
    std::vector<DiscEntry> entries;
    entries.reserve((*list)->size());
    for (const auto& child : **list) {
        entries.push_back(child.entry);
    }
    return entries;
}

Result<DiscEntry> TreeFileSystem::stat(std::string_view path) {
    auto resolved = resolve(path);
    if (!resolved) {
        return resolved.error();
    }
    return resolved->node.entry;
}

Result<std::unique_ptr<DiscFile>> TreeFileSystem::openFile(std::string_view path) {
    auto resolved = resolve(path);
    if (!resolved) {
        return resolved.error();
    }
    if (resolved->node.entry.isFolder) {
        return makeError("\"" + resolved->path + "\" on " + m_device->name() + " is a folder",
                         EISDIR);
    }
    auto file = openNode(resolved->node);
    if (!file) {
        return makeError("cannot open \"" + resolved->path + "\" on " + m_device->name() + ": " +
                             file.error().message,
                         file.error().code);
    }
    return file;
}

}  // namespace lodestack::discfs
