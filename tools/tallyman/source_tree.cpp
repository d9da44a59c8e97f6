/*
 * Builds the tree of job sources and keeps folder sizes current. addSource walks a normalized
 * absolute path from the top level, reusing matching nodes and creating missing ones. Intermediate
 * components become folders, and the last one takes the lister's entry. A folder reached as the
 * last component is listed through enumerate, which recurses into new subfolders. A new file's
 * size goes to its ancestors when it is created, and enumerate returns the bytes it added so the
 * caller can pass them further up. sort runs after all sources are added.
 */
#include "tools/tallyman/source_tree.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/text/text.h"

namespace lodestack::tallyman {
namespace {

// "/home//ann/./Docs/" and "/home/ann/Docs" name the same source.
std::string normalSourcePath(std::string_view path) {
    // lexically_normal folds "//" and "." but keeps a trailing separator; the loop strips it
    // except at the root, so "/" stays "/" and yields no components.
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.ends_with('/')) {
        normal.pop_back();
    }
    return normal;
}

// Empty pieces are skipped, so "/a//b" gives {"a", "b"}; the views point into path, which must
// outlive them.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (end > start) {
            parts.push_back(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// Names are compared exactly: on Linux "File" and "file" are two files.
DirFileInfo* findLast(NodeList& list, std::string_view name) {
    // Scans from the end, so of equal names the one appended last is returned.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)->name == name) {
            return it->get();
        }
    }
    return nullptr;
}

// ASCII bytes are their own UTF-16 units: nearly every name needs no conversion.
void appendSortKey(std::u16string& keys, std::string_view name) {
    const std::size_t start = keys.size();
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
        keys.append(name.begin(), name.end());
    } else {
        keys += text::utf8ToUtf16(name);
    }
    // Only the units appended by this call are raised; earlier keys in a shared buffer are already
    // done.
    for (auto unit = keys.begin() + static_cast<std::ptrdiff_t>(start); unit != keys.end();
         ++unit) {
        if (*unit >= u'a' && *unit <= u'z') {
            *unit = static_cast<char16_t>(*unit - (u'a' - u'A'));
        }
    }
}

// An offset and length rather than a view: the shared buffer may reallocate while later keys are
// appended, so views are made only in keyOf, once it is complete.
struct KeyedNode {
    bool isFolder;
    std::size_t keyStart;
    std::size_t keyLength;
    std::unique_ptr<DirFileInfo> node;
};

void sortList(NodeList& list) {
    // The keys of a list share one buffer: an allocation per folder, not per name.
    std::u16string keys;
    std::vector<KeyedNode> keyed;
    keyed.reserve(list.size());
    for (auto& node : list) {
        const std::size_t start = keys.size();
        appendSortKey(keys, node->name);
        keyed.push_back({node->isFolder, start, keys.size() - start, std::move(node)});
    }
    const auto keyOf = [&keys](const KeyedNode& keyedNode) {
        return std::u16string_view(keys).substr(keyedNode.keyStart, keyedNode.keyLength);
    };
    // Stable, so "File" and "file" (both "FILE") keep their order; by code unit "_x" follows "B",
    // as 0x5F > 0x42.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const KeyedNode& a, const KeyedNode& b) {
        if (a.isFolder != b.isFolder) {
            return a.isFolder;
        }
        return keyOf(a) < keyOf(b);
    });
    // Every slot was emptied by the move above and keyed has the same count, so each gets back one
    // node.
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        list[i] = std::move(keyed[i].node);
    }
    for (auto& node : list) {
        if (node->isFolder) {
            sortList(node->children);
        }
    }
}

}  // namespace

void addToAncestors(DirFileInfo& node, std::uint64_t bytes) {
    for (DirFileInfo* up = node.parent; up != nullptr; up = up->parent) {
        up->size += bytes;
    }
}

void subtractFromAncestors(DirFileInfo& node, std::uint64_t bytes) {
    for (DirFileInfo* up = node.parent; up != nullptr; up = up->parent) {
        up->size -= bytes;
    }
}

std::u16string nameSortKey(std::string_view name) {
    std::u16string key;
    appendSortKey(key, name);
    return key;
}

void SourceTree::addSource(std::string_view rawPath) {
    if (!rawPath.starts_with('/')) {
        return;
    }
    // The normalized string must outlive parts, which point into it.
    const std::string path = normalSourcePath(rawPath);
    const std::vector<std::string_view> parts = components(path);
    if (parts.empty()) {
        return;
    }
    // A missing or special path adds no node, not even its parent folders.
    const std::optional<DirectoryEntry> entry = m_lister.lookUp(path);
    if (!entry) {
        return;
    }
    NodeList* list = &m_topLevel;
    DirFileInfo* parent = nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        DirFileInfo* node = findLast(*list, parts[i]);
        if (node == nullptr) {
            DirectoryEntry shape = last ? *entry : DirectoryEntry{};
            shape.name = std::string(parts[i]);
            shape.isFolder = !last || entry->isFolder;
            node = &appendNode(*list, parent, std::move(shape));
            // New folders start at 0, so only a new file changes its ancestors here.
            addToAncestors(*node, node->size);
        }
        // Also lists a folder that so far exists only as the parent of an earlier, deeper source:
        // with "/d/sub" then "/d", d is listed, sub is found and, being enumerated, not listed
        // again. enumerate already added the total to node itself.
        if (last && node->isFolder && !node->enumerated) {
            addToAncestors(*node, enumerate(*node, path));
        }
        list = &node->children;
        parent = node;
    }
}

DirFileInfo& SourceTree::appendNode(NodeList& list, DirFileInfo* parent, DirectoryEntry&& entry) {
    auto node = std::make_unique<DirFileInfo>();
    node->name = std::move(entry.name);
    node->isFolder = entry.isFolder;
    node->parent = parent;
    // The node lives behind a unique_ptr, so this reference survives the vector growing.
    DirFileInfo& added = *node;
    list.push_back(std::move(node));
    if (!entry.isFolder) {
        recordFile(added, entry);
    }
    return added;
}

void SourceTree::recordFile(DirFileInfo& node, const DirectoryEntry& entry) {
    node.size = entry.size;
    node.lastWriteTime = entry.lastWriteTime;
    m_largestFileSize = std::max(m_largestFileSize, entry.size);
}

std::uint64_t SourceTree::enumerate(DirFileInfo& folder, const std::string& path) {
    // Set before listing, so a folder that fails is not tried again by a later source.
    folder.enumerated = true;
    std::optional<std::vector<DirectoryEntry>> entries = m_lister.list(path);
    if (!entries) {
        m_unlistable.push_back(path);
        return 0;
    }
    // Children may exist already from an earlier, deeper source; a listing itself
    // never repeats a name, so only those need looking up.
    std::unordered_map<std::string, DirFileInfo*> existing;
    for (auto& child : folder.children) {
        existing[child->name] = child.get();
    }
    folder.children.reserve(folder.children.size() + entries->size());
    std::uint64_t total = 0;
    for (DirectoryEntry& entry : *entries) {
        auto found = existing.find(entry.name);
        // Existing children were counted when created, so only new nodes add to total.
        DirFileInfo* node = found != existing.end() ? found->second : nullptr;
        if (node == nullptr) {
            node = &appendNode(folder.children, &folder, std::move(entry));
            total += node->size;
        }
        // The path uses node->name because appendNode moved the entry's name out.
        if (entry.isFolder && node->isFolder && !node->enumerated) {
            total += enumerate(*node, path + "/" + node->name);
        }
    }
    folder.size += total;
    return total;
}

void SourceTree::sort() {
    sortList(m_topLevel);
}

}  // namespace lodestack::tallyman
