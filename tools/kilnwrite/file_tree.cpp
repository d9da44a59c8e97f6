/*
 * Builds the disc's file tree in memory from "destination<source" values and flattens it into
 * image entries. addDataValue parses and decodes a value. addSource checks the disc path length,
 * looks up the source, makes the folders on the way and places the leaf; for a folder source,
 * addFolderContent then walks the source folder with an explicit stack. The first problem is kept
 * in m_problem, and every later value is ignored. entries walks the finished tree depth-first with
 * frames instead of recursion.
 */
#include "tools/kilnwrite/file_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/unique_fd.h"
#include "platform/text/text.h"
#include "tools/common/disc_limits.h"

namespace lodestack::kilnwrite {

namespace {

// Missing also covers entries that exist but cannot be opened; error holds the errno from the
// failed call.
enum class EntryKind { Missing, File, Folder, System };

struct SourceEntry {
    EntryKind kind = EntryKind::Missing;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    int error = 0;  // why a missing entry could not be opened
};

// Links, devices, sockets and pipes count as system entries. Files and folders are
// opened, not only looked at, so one that cannot be read is found before the disc
// is touched.
SourceEntry lookUp(const std::string& path) {
    // lstat does not follow links, so a link is reported as System rather than as its target. The
    // open uses O_NOFOLLOW, so it fails on a link and gives Missing.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return {EntryKind::Missing, 0, 0, errno};
    }
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
        return {EntryKind::System};
    }
    const posix::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd) {
        return {EntryKind::Missing, 0, 0, errno};
    }
    const EntryKind kind = S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Folder;
    // The size and mtime come from the lstat taken before the open.
    return {kind, static_cast<std::uint64_t>(info.st_size), info.st_mtim.tv_sec};
}

std::string unreadable(const SourceEntry& entry) {
    return entry.kind == EntryKind::System
               ? "not a regular file or folder"
               : "cannot be opened: " + std::string(std::strerror(entry.error));
}

// Empty parts are dropped: "//a///b/" gives {"a", "b"}, and "/" gives nothing.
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

// Removes a single slash only, so "a//" becomes "a/".
bool removeTrailingSlash(std::string_view& text) {
    if (!text.empty() && text.back() == '/') {
        text.remove_suffix(1);
        return true;
    }
    return false;
}

// Each component is escaped on its own, and a root child gets no leading slash. "" and "a" give
// "a"; then "a" and "b" give "a/b".
std::string discChildPath(const std::string& parent, std::string_view name) {
    const std::string stored = text::escapeInvalidUtf8(name);
    return parent.empty() ? stored : parent + "/" + stored;
}

// Avoids a doubled slash when the folder already ends in one: "/" and "x" give "/x".
std::string sourceChildPath(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.ends_with('/')) {
        path += '/';
    }
    return path.append(name);
}

DirFileInfo* childOf(DirFileInfo& folder, std::string_view name) {
    const auto found = folder.childByName.find(name);
    return found == folder.childByName.end() ? nullptr : found->second;
}

// The map key views added.name inside the heap node. Pushing the unique_ptr moves only the
// pointer, so the view stays valid as children grows. The name must therefore be set before the
// emplace.
DirFileInfo& addChild(DirFileInfo& folder, std::string_view name, bool isFolder) {
    auto node = std::make_unique<DirFileInfo>();
    node->name = std::string(name);
    node->isFolder = isFolder;
    DirFileInfo& added = *node;
    folder.children.push_back(std::move(node));
    folder.childByName.emplace(added.name, &added);
    return added;
}

// The folder of that name, made when missing; null when a file has the name.
DirFileInfo* folderChild(DirFileInfo& folder, std::string_view name) {
    DirFileInfo* child = childOf(folder, name);
    if (child == nullptr) {
        return &addChild(folder, name, true);
    }
    return child->isFolder ? child : nullptr;
}

// Takes the source for the destination node: a folder may be named again (its
// content merges), a file never.
DirFileInfo* placeEntry(DirFileInfo& folder, std::string_view name, const SourceEntry& entry) {
    const bool isFolder = entry.kind == EntryKind::Folder;
    DirFileInfo* node = childOf(folder, name);
    if (node == nullptr) {
        node = &addChild(folder, name, isFolder);
    } else if (!node->isFolder || !isFolder) {
        return nullptr;
    }
    // A folder named again takes the size and mtime of the later source.
    node->size = entry.size;
    node->mtimeSeconds = entry.mtimeSeconds;
    return node;
}

}  // namespace

void FileTree::addDataValue(std::string_view value) {
    if (m_problem) {
        return;
    }
    // The trailing slash is taken off the whole value before splitting, so in "/docs/<missing/"
    // the source text is "missing".
    const bool valueEndedWithSlash = removeTrailingSlash(value);
    const std::size_t lt = value.find('<');
    if (lt == std::string_view::npos) {
        return;
    }
    std::string_view destination = text::trimControl(value.substr(0, lt));
    const std::string_view sourceText = text::trimControl(value.substr(lt + 1));
    const bool destinationEndedWithSlash = removeTrailingSlash(destination);
    // A value lacking either side is ignored without setting a problem.
    if (destination.empty() || sourceText.empty()) {
        return;
    }
    const std::string destinationPath = text::decodeLineSafePath(destination);
    // Only "/folder/<missing/" asks for an empty folder on the disc.
    const bool folderForm =
        destinationPath.starts_with('/') && valueEndedWithSlash && destinationEndedWithSlash;
    // Trace: for "/docs/<missing/" both slash flags are true and "/docs" starts with '/', so
    // folderForm is true.
    m_problem = addSource(destinationPath, text::decodeLineSafePath(sourceText), folderForm);
}

std::optional<SourceProblem> FileTree::addSource(const std::string& destination,
                                                 const std::string& source, bool folderForm) {
    const std::vector<std::string_view> parts = components(destination);
    // A destination made only of slashes names no node and is ignored.
    if (parts.empty()) {
        return std::nullopt;
    }
    std::string discPath;
    for (std::string_view part : parts) {
        discPath = discChildPath(discPath, part);
    }
    // The length check uses the escaped disc path and runs before the source is touched.
    if (auto tooLong = tools::discPathProblem(discPath)) {
        return SourceProblem{destination, *tooLong};
    }
    const SourceEntry entry = lookUp(source);
    const bool usable = entry.kind == EntryKind::File || entry.kind == EntryKind::Folder;
    // An unreadable source is accepted only in folder form, where it stands for an empty folder.
    if (!usable && !folderForm) {
        return SourceProblem{source, unreadable(entry)};
    }
    DirFileInfo* folder = &m_root;
    // For a usable source, the last part is the leaf and only the parts before it become folders.
    // In folder form every part becomes a folder: "/a/b" with a missing source makes a and a/b,
    // then returns.
    const std::size_t folders = usable ? parts.size() - 1 : parts.size();
    for (std::size_t i = 0; i < folders && folder != nullptr; ++i) {
        folder = folderChild(*folder, parts[i]);
    }
    // folderChild returns null when a file already holds one of the names, and the loop stops
    // there.
    if (folder == nullptr) {
        return SourceProblem{destination, "a file stands where a folder is needed"};
    }
    if (!usable) {
        return std::nullopt;
    }
    DirFileInfo* leaf = placeEntry(*folder, parts.back(), entry);
    if (leaf == nullptr) {
        return SourceProblem{source, "its destination " + destination + " is used twice"};
    }
    // When a folder is named again, the later source replaces sourcePath and its content is walked
    // into the same node, merging both.
    leaf->sourcePath = source;
    return leaf->isFolder ? addFolderContent(*leaf, discPath) : std::nullopt;
}

// Walked with a list of pending folders, not by recursion: a tree may nest as deep
// as its paths allow.
std::optional<SourceProblem> FileTree::addFolderContent(DirFileInfo& top,
                                                        const std::string& topDiscPath) {
    std::vector<std::pair<DirFileInfo*, std::string>> pending{{&top, topDiscPath}};
    while (!pending.empty()) {
        auto [folder, discPath] = std::move(pending.back());
        pending.pop_back();
        // The handle closes at the end of each outer iteration, so only one directory is open at a
        // time however deep the tree goes.
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder->sourcePath.c_str()), ::closedir);
        if (!dir) {
            return SourceProblem{folder->sourcePath,
                                 "cannot be listed: " + std::string(std::strerror(errno))};
        }
        // readdir order is whatever the file system gives; it does not matter, since the image
        // builder sorts names.
        while (const dirent* item = ::readdir(dir.get())) {
            const std::string_view name = item->d_name;
            if (name == "." || name == "..") {
                continue;
            }
            std::string path = sourceChildPath(folder->sourcePath, name);
            const SourceEntry entry = lookUp(path);
            if (entry.kind == EntryKind::System) {
                continue;  // links and special files are left out of a folder's content
            }
            // A child that exists but cannot be opened stops the whole tree, unlike links and
            // special files, which are skipped.
            if (entry.kind == EntryKind::Missing) {
                return SourceProblem{path, unreadable(entry)};
            }
            std::string childPath = discChildPath(discPath, name);
            if (auto tooLong = tools::discPathProblem(childPath)) {
                return SourceProblem{path, *tooLong};
            }
            DirFileInfo* node = placeEntry(*folder, name, entry);
            if (node == nullptr) {
                // This is also reached when a merged folder's content repeats a name that is
                // already placed and at least one of the two is a file.
                return SourceProblem{path, "its destination " + childPath + " is used twice"};
            }
            node->sourcePath = std::move(path);
            if (node->isFolder) {
                pending.emplace_back(node, std::move(childPath));
            }
        }
    }
    return std::nullopt;
}

std::vector<image::TreeEntry> FileTree::entries(std::int64_t nowSeconds) const {
    // The image builder puts folders first and sorts names itself. One frame per
    // open folder: depth costs no recursion.
    struct Frame {
        const DirFileInfo* folder;
        std::size_t next;
        std::string path;
    };
    std::vector<image::TreeEntry> out;
    // The root frame has an empty path, so top-level entries get no leading slash.
    std::vector<Frame> frames{{&m_root, 0, {}}};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next == frame.folder->children.size()) {
            frames.pop_back();
            continue;
        }
        const DirFileInfo& node = *frame.folder->children[frame.next++];
        std::string path = discChildPath(frame.path, node.name);
        // Files are always listed. Folders are listed when they have a source or no children, so a
        // folder that is only a path component with children is left out.
        const bool listed = !node.isFolder || !node.sourcePath.empty() || node.children.empty();
        if (listed) {
            out.push_back(
                {.discPath = path,
                 .source = node.sourcePath,
                 .isFolder = node.isFolder,
                 .size = node.size,
                 .mtimeSeconds = node.sourcePath.empty() ? nowSeconds : node.mtimeSeconds});
        }
        if (node.isFolder) {
            frames.push_back({&node, 0, std::move(path)});  // frame is not used after this
        }
    }
    return out;
}

}  // namespace lodestack::kilnwrite
