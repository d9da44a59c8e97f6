/*
 * Builds a disc's folder tree from a flat list of path entries: each entry is checked and merged
 * into a draft keyed by exact name, creating folders met on the way, and finish then copies the
 * draft breadth-first into DiscTree. There each node's children form one contiguous run from
 * firstChild, folders first, then ordered by a case-folded UTF-16 key with the raw bytes as
 * tie-break, and each node records its parent.
 */
#include "recorder/image/disc_tree.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <string_view>

#include "recorder/image/unicode_text.h"

namespace lodestack::image {
namespace {

// Only ASCII a-z are raised to upper case; other characters keep their UTF-16 code units, so é and
// É still get different keys.
std::u16string sortKey(const std::string& name) {
    std::u16string key = toUtf16(decodeUtf8Lenient(name));
    for (char16_t& c : key) {
        if (c >= u'a' && c <= u'z') {
            c = static_cast<char16_t>(c - u'a' + u'A');
        }
    }
    return key;
}

struct SortedChild {
    bool isFolder;
    std::u16string key;
    const std::string* name;
    std::size_t draftIndex;

    bool operator<(const SortedChild& other) const {
        if (isFolder != other.isFolder) {
            return isFolder;
        }
        if (key != other.key) {
            return key < other.key;
        }
        return *name < *other.name;  // names equal but for case still get one fixed order
    }
};

// The tree while entries are added; renumbered into DiscTree afterwards.
struct DraftNode {
    DiscNode node;
    // Set when an entry names this node itself; folders made only on the way to a deeper path keep
    // false.
    bool listed = false;
    std::map<std::string, std::size_t> children;
};

class DraftTree {
public:
    explicit DraftTree(std::int64_t defaultTime) {
        m_nodes.push_back({});
        m_nodes[0].node.isFolder = true;
        m_nodes[0].node.mtimeSeconds = defaultTime;
        m_defaultTime = defaultTime;
    }

    Result<void> add(TreeEntry entry);
    DiscTree finish();

private:
    Result<std::vector<std::string>> splitPath(std::string_view path) const;
    std::size_t folderChild(std::size_t parent, const std::string& name);

    std::vector<DraftNode> m_nodes;
    std::int64_t m_defaultTime = 0;
};

Error pathError(std::string_view path, std::string_view why) {
    return makeError("disc path \"" + std::string(path) + "\": " + std::string(why));
}

Result<std::vector<std::string>> DraftTree::splitPath(std::string_view path) const {
    std::string_view rest = path;
    // Leading and trailing slashes are dropped, so "/docs/a.txt/" splits into docs and a.txt, and
    // "" or "/" gives no parts, meaning the root; a doubled slash inside, as in "a//b", still
    // leaves an empty part and fails.
    while (!rest.empty() && rest.front() == '/') {
        rest.remove_prefix(1);
    }
    while (!rest.empty() && rest.back() == '/') {
        rest.remove_suffix(1);
    }
    std::vector<std::string> parts;
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty()) {
            return pathError(path, "empty name");
        }
        if (part == "." || part == "..") {
            return pathError(path, "\".\" or \"..\" is not a name");
        }
        if (part.find('\0') != std::string_view::npos || !decodeUtf8Strict(part)) {
            return pathError(path, "not valid UTF-8");
        }
        parts.emplace_back(part);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return parts;
}

std::size_t DraftTree::folderChild(std::size_t parent, const std::string& name) {
    // Returns an existing child of either kind, a file included, so callers must check isFolder; a
    // new folder gets the default time until an entry lists it.
    if (auto it = m_nodes[parent].children.find(name); it != m_nodes[parent].children.end()) {
        return it->second;
    }
    const std::size_t index = m_nodes.size();
    DraftNode draft;
    draft.node.name = name;
    draft.node.isFolder = true;
    draft.node.mtimeSeconds = m_defaultTime;
    m_nodes.push_back(std::move(draft));
    m_nodes[parent].children.emplace(name, index);
    return index;
}

Result<void> DraftTree::add(TreeEntry entry) {
    auto parts = splitPath(entry.discPath);
    if (!parts) {
        return parts.error();
    }
    // A folder entry for the root is accepted but changes nothing, not even the root's time.
    if (parts->empty()) {
        if (entry.isFolder) {
            return {};
        }
        return pathError(entry.discPath, "a file needs a name");
    }
    std::size_t parent = 0;
    for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
        parent = folderChild(parent, (*parts)[i]);
        if (!m_nodes[parent].node.isFolder) {
            return pathError(entry.discPath, "a file stands where a folder is needed");
        }
    }
    const std::string& leaf = parts->back();
    auto existing = m_nodes[parent].children.find(leaf);
    // Listing a folder again, for instance after a deeper path created it, only sets its time and
    // marks it listed; a file listed twice, or a file and a folder under one name, fails.
    if (existing != m_nodes[parent].children.end()) {
        DraftNode& found = m_nodes[existing->second];
        if (!found.node.isFolder || !entry.isFolder) {
            return pathError(entry.discPath, "listed twice");
        }
        found.node.mtimeSeconds = entry.mtimeSeconds;
        found.listed = true;
        return {};
    }
    // A new file's index is the vector size taken before its push_back, so it names the slot
    // push_back fills.
    const std::size_t index = entry.isFolder ? folderChild(parent, leaf) : m_nodes.size();
    if (!entry.isFolder) {
        m_nodes.push_back({});
        m_nodes[parent].children.emplace(leaf, index);
        m_nodes[index].node.name = leaf;
        m_nodes[index].node.source = std::move(entry.source);
        m_nodes[index].node.size = entry.size;
        m_nodes[index].node.lateContent = std::move(entry.lateContent);
    }
    m_nodes[index].node.mtimeSeconds = entry.mtimeSeconds;
    m_nodes[index].listed = true;
    return {};
}

DiscTree DraftTree::finish() {
    DiscTree tree;
    tree.nodes.reserve(m_nodes.size());
    tree.nodes.push_back(std::move(m_nodes[0].node));
    // Breadth-first order appends each node's sorted children as one run when the node leaves the
    // queue. For files b/x, A, a and folder c the result is root, b, c, A, a, x: the root's run is
    // 1-4, b's is 5, and c's is empty at 6.
    std::deque<std::pair<std::size_t, std::uint32_t>> pending{{0, 0}};  // draft index, final index
    while (!pending.empty()) {
        const auto [draftIndex, finalIndex] = pending.front();
        pending.pop_front();
        std::vector<SortedChild> children;
        for (const auto& [name, child] : m_nodes[draftIndex].children) {
            children.push_back({m_nodes[child].node.isFolder, sortKey(name), &name, child});
        }
        std::sort(children.begin(), children.end());
        tree.nodes[finalIndex].firstChild = static_cast<std::uint32_t>(tree.nodes.size());
        tree.nodes[finalIndex].childCount = static_cast<std::uint32_t>(children.size());
        for (const SortedChild& child : children) {
            const auto childIndex = static_cast<std::uint32_t>(tree.nodes.size());
            tree.nodes.push_back(std::move(m_nodes[child.draftIndex].node));
            tree.nodes.back().parent = finalIndex;
            pending.emplace_back(child.draftIndex, childIndex);
        }
    }
    return tree;
}

}  // namespace

// Gives the same order as children within one group in finish, without the folders-first rule.
bool nameSortsBefore(const std::string& a, const std::string& b) {
    const std::u16string ka = sortKey(a);
    const std::u16string kb = sortKey(b);
    if (ka != kb) {
        return ka < kb;
    }
    return a < b;  // names equal but for case still get one fixed order
}

std::string DiscTree::pathOf(std::uint32_t index) const {
    std::string path;
    // Walks parents up to the root, whose name is left out; in the example in finish, index 5
    // gives b/x and index 0 gives an empty path.
    for (; index != 0; index = nodes[index].parent) {
        path = nodes[index].name + (path.empty() ? "" : "/") + path;
    }
    return path;
}

Result<DiscTree> buildDiscTree(std::vector<TreeEntry> entries, std::int64_t defaultTime) {
    // DiscTree stores indices and counts as uint32_t; the entry count is capped below half that
    // range before any entry is added.
    if (entries.size() >= std::numeric_limits<std::uint32_t>::max() / 2) {
        return makeError("too many entries for one disc");
    }
    DraftTree draft(defaultTime);
    for (TreeEntry& entry : entries) {
        if (auto added = draft.add(std::move(entry)); !added) {
            return added.error();
        }
    }
    return draft.finish();
}

}  // namespace lodestack::image
