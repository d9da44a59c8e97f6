/*
 * Implements the shared tree walk. resolve splits a path and descends from rootNode one part at a
 * time, asking children for each folder's listing and looking up the next part by name. children
 * first records where each folder was reached, so a folder met under a second parent or name fails
 * with ELOOP. It then returns a cached Listing or reads one through readChildren, refusing unsafe
 * names before caching. listFolder, stat and openFile all start from resolve.
 */
#include "discfs/core/tree_file_system.h"

#include <cerrno>

namespace lodestack::discfs {
namespace {

// Directory contents kept for repeated walks; dropped all at once when exceeded.
constexpr std::size_t kMaxCachedNodes = 200'000;

// Empty parts are dropped, so "a//b/" gives {"a", "b"} and "" gives no parts, which resolve takes
// as the root; a "." or ".." anywhere fails the whole path with EINVAL.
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

// The root's place: no folder holds it.
constexpr std::uint64_t kNoParent = ~std::uint64_t{0};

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

Result<void> TreeFileSystem::claimFolder(const TreeNode& folder, const Place& place,
                                         const std::string& path) {
    // m_folderPlaces is not cleared along with the cache, so a folder's first place is remembered
    // for the object's life; meeting the same folder again at the same place, as repeated walks
    // do, passes.
    const auto [owner, added] = m_folderPlaces.emplace(folder.key, place);
    if (!added && !(owner->second == place)) {
        return makeError("the folder \"" + path + "\" on " + m_device->name() +
                             " is a folder met before at another place: the directory "
                             "structure is damaged",
                         ELOOP);
    }
    return {};
}

Result<const TreeFileSystem::Listing*> TreeFileSystem::children(const TreeNode& folder,
                                                                const Place& place,
                                                                const std::string& path) {
    if (auto claimed = claimFolder(folder, place, path); !claimed) {
        return claimed.error();
    }
    // The place is claimed before the cache is consulted, so a cached folder reached at a new
    // place is still refused.
    if (auto cached = m_cache.find(folder.key); cached != m_cache.end()) {
        return &cached->second;
    }
    auto read = readChildren(folder);
    if (!read) {
        return makeError("cannot read the folder \"" + path + "\" on " + m_device->name() + ": " +
                             read.error().message,
                         read.error().code);
    }
    // Names are checked before caching, so a listing holding an unsafe name is never stored, and
    // each later walk rereads and refuses it.
    for (const auto& child : *read) {
        if (auto reason = unsafeNameReason(child.entry.name)) {
            return makeError(
                "the folder \"" + path + "\" on " + m_device->name() + " holds " + *reason, EILSEQ);
        }
    }
    // Example: with 199,990 nodes cached, a listing of 20 clears everything and the count becomes
    // 20; pointers returned by earlier calls are invalid after this clear.
    if (m_cachedNodes + read->size() > kMaxCachedNodes) {
        m_cache.clear();
        m_cachedNodes = 0;
    }
    m_cachedNodes += read->size();
    // std::map keeps an element's address while other keys are added, so the pointer returned
    // stays valid until the next clear.
    Listing& listing = m_cache[folder.key];
    listing.nodes = std::move(*read);
    // Indexed once in its final place: the keys view the nodes' own names.
    for (std::size_t i = 0; i < listing.nodes.size(); ++i) {
        listing.byName.emplace(listing.nodes[i].entry.name, i);
    }
    return &listing;
}

Result<TreeFileSystem::Resolved> TreeFileSystem::resolve(std::string_view path) {
    auto parts = splitPath(path);
    if (!parts) {
        return parts.error();
    }
    TreeNode node = rootNode();
    Place place{kNoParent, {}};
    std::string walked;
    for (auto& part : *parts) {
        if (!node.entry.isFolder) {
            return makeError("\"" + walked + "\" on " + m_device->name() + " is not a folder",
                             ENOTDIR);
        }
        auto list = children(node, place, walked);
        if (!list) {
            return list.error();
        }
        // walked is extended before the lookup so the ENOENT message names the missing part, for
        // example "a/x" when a holds no x.
        walked += walked.empty() ? part : "/" + part;
        const auto found = (*list)->byName.find(part);
        if (found == (*list)->byName.end()) {
            return makeError("\"" + walked + "\" does not exist on " + m_device->name(), ENOENT);
        }
        place = Place{node.key, std::move(part)};
        // The node is copied out of the listing because the next children call may clear the cache
        // and free it.
        node = (*list)->nodes[found->second];
    }
    return Resolved{std::move(node), std::move(walked), std::move(place)};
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
    // resolve lists only the folders above the last part, so the final folder's own listing is
    // fetched here; for the root path resolve lists nothing at all.
    auto list = children(folder->node, folder->place, folder->path);
    if (!list) {
        return list.error();
    }
    std::vector<DiscEntry> entries;
    entries.reserve((*list)->nodes.size());
    for (const auto& child : (*list)->nodes) {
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
    // openNode comes from the format; its error keeps its code and gains the path and device name.
    auto file = openNode(resolved->node);
    if (!file) {
        return makeError("cannot open \"" + resolved->path + "\" on " + m_device->name() + ": " +
                             file.error().message,
                         file.error().code);
    }
    return file;
}

}  // namespace lodestack::discfs
