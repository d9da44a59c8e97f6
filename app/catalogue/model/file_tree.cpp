/*
 * Loads a job database's FileInfo rows into a compact, read-only folder tree. FileTreeBuilder::add
 * turns each row's slash-separated folder path into folder ids, creating folders through a map
 * keyed by parent id plus name. It appends file names, dates and folder names to one shared text
 * buffer addressed by offset and length. finish() then lays out flat arrays: each folder holds
 * ranges into m_childIds, sorted by name, and into m_files, grouped by folder in row order.
 * FileTree's accessors return those ranges as spans and string views, and findFolder's binary
 * search depends on the sorting done in finish().
 */
#include "app/catalogue/model/file_tree.h"

#include <algorithm>
#include <cstring>

#include "app/catalogue/model/sqlite_reader.h"

namespace lodestack::catalogue {
namespace {

constexpr std::string_view kSelectFiles =
    "select FilePath, FileName, FileSize, FileDateTime from FileInfo";
constexpr char kSeparator = '/';

}  // namespace

Result<FileTree> FileTree::load(const std::filesystem::path& database) {
    auto db = SqliteReader::open(database);
    if (!db) {
        return db.error();
    }
    auto rows = db->prepare(kSelectFiles);
    if (!rows) {
        return rows.error();
    }
    FileTreeBuilder builder;
    while (rows->step()) {
        // Negative sizes are clamped to 0 before the cast to unsigned.
        const std::int64_t size = rows->integer(2);
        builder.add(rows->textView(0), rows->textView(1),
                    static_cast<std::uint64_t>(std::max<std::int64_t>(size, 0)), rows->textView(3));
    }
    return std::move(builder).finish();
}

std::string_view FileTree::folderName(FolderId folder) const {
    // No bounds check: the id must come from this tree.
    const Folder& node = m_folders[folder];
    return std::string_view(m_text).substr(node.nameAt, node.nameLength);
}

std::span<const FolderId> FileTree::children(FolderId folder) const {
    const Folder& node = m_folders[folder];
    return std::span<const FolderId>(m_childIds)
        .subspan(node.childBegin, node.childEnd - node.childBegin);
}

std::span<const FileEntry> FileTree::files(FolderId folder) const {
    const Folder& node = m_folders[folder];
    return std::span<const FileEntry>(m_files).subspan(node.fileBegin,
                                                       node.fileEnd - node.fileBegin);
}

std::string_view FileTree::fileName(const FileEntry& file) const {
    return std::string_view(m_text).substr(file.textAt, file.nameLength);
}

std::string_view FileTree::fileDate(const FileEntry& file) const {
    return std::string_view(m_text).substr(file.textAt + file.nameLength, file.dateLength);
}

std::optional<FolderId> FileTree::findFolder(std::string_view path) const {
    FolderId folder = kRoot;
    while (true) {
        const auto cut = path.find(kSeparator);
        // Takes the text up to the next '/', or the whole rest when there is none. The root itself
        // is never returned: even an empty path looks for a child named "", which add() creates
        // for rows with an empty folder path.
        const auto component = path.substr(0, cut);
        const auto kids = children(folder);
        // Binary search over the siblings, which finish() sorted by name. For "a/b" it finds "a"
        // under the root, then "b" under "a".
        const auto it = std::lower_bound(
            kids.begin(), kids.end(), component,
            [this](FolderId id, std::string_view name) { return folderName(id) < name; });
        if (it == kids.end() || folderName(*it) != component) {
            return std::nullopt;
        }
        folder = *it;
        if (cut == std::string_view::npos) {
            return folder;
        }
        path.remove_prefix(cut + 1);
    }
}

FileTreeBuilder::FileTreeBuilder() {
    // Index 0, which finish() treats as the root by starting its parent loops at 1.
    m_tree.m_folders.emplace_back();  // the root
}

void FileTreeBuilder::add(std::string_view folderPath, std::string_view name, std::uint64_t size,
                          std::string_view date) {
    const FolderId folder = folderFor(folderPath);
    FileEntry entry;
    entry.size = size;
    // Name and date are stored back to back; fileDate reads dateLength bytes right after the name.
    entry.textAt = m_tree.m_text.size();
    entry.nameLength = static_cast<std::uint32_t>(name.size());
    entry.dateLength = static_cast<std::uint32_t>(date.size());
    m_tree.m_text.append(name);
    m_tree.m_text.append(date);
    m_tree.m_files.push_back(entry);
    m_fileFolders.push_back(folder);
}

// Rows of one folder come together: the last path is looked up once.
FolderId FileTreeBuilder::folderFor(std::string_view folderPath) {
    // The cache helps only when one folder's rows are consecutive; otherwise the path is walked
    // again, with the same result.
    if (m_hasLast && folderPath == m_lastPath) {
        return m_lastFolder;
    }
    FolderId folder = FileTree::kRoot;
    std::string_view rest = folderPath;
    while (true) {
        const auto cut = rest.find(kSeparator);
        folder = child(folder, rest.substr(0, cut));
        if (cut == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(cut + 1);
    }
    m_lastPath.assign(folderPath);
    m_lastFolder = folder;
    m_hasLast = true;
    return folder;
}

FolderId FileTreeBuilder::child(FolderId parent, std::string_view name) {
    // Key is the raw bytes of the parent id followed by the name, so equal names under different
    // parents stay separate; the fixed-width prefix keeps keys unambiguous.
    std::string key(sizeof parent, '\0');
    std::memcpy(key.data(), &parent, sizeof parent);
    key.append(name);
    const auto [it, inserted] =
        m_lookup.try_emplace(std::move(key), static_cast<FolderId>(m_tree.m_folders.size()));
    if (inserted) {
        FileTree::Folder folder;
        folder.parent = parent;
        folder.nameAt = m_tree.m_text.size();
        folder.nameLength = static_cast<std::uint32_t>(name.size());
        m_tree.m_text.append(name);
        m_tree.m_folders.push_back(folder);
    }
    return it->second;
}

FileTree FileTreeBuilder::finish() && {
    FileTree& tree = m_tree;
    auto& folders = tree.m_folders;
    m_lookup.clear();

    // Children: grouped by parent, then sorted by name within each group.
    std::vector<std::uint32_t> childCount(folders.size() + 1, 0);
    for (FolderId id = 1; id < folders.size(); ++id) {
        ++childCount[folders[id].parent + 1];
    }
    for (std::size_t i = 1; i < childCount.size(); ++i) {
        childCount[i] += childCount[i - 1];
    }
    // Every folder except the root has exactly one parent, so one slot each.
    tree.m_childIds.assign(folders.size() > 0 ? folders.size() - 1 : 0, 0);
    for (FolderId id = 0; id < folders.size(); ++id) {
        folders[id].childBegin = folders[id].childEnd = childCount[id];
    }
    for (FolderId id = 1; id < folders.size(); ++id) {
        // childEnd serves as the write cursor and ends at the slice's true end.
        tree.m_childIds[folders[folders[id].parent].childEnd++] = id;
    }
    for (auto& folder : folders) {
        const auto begin = tree.m_childIds.begin() + folder.childBegin;
        const auto end = tree.m_childIds.begin() + folder.childEnd;
        std::sort(begin, end, [&tree](FolderId a, FolderId b) {
            return tree.folderName(a) < tree.folderName(b);
        });
        for (auto it = begin; it != end; ++it) {
            // row is the folder's position among its sorted siblings.
            folders[*it].row = static_cast<std::uint32_t>(it - begin);
        }
    }

    // Files: grouped by folder, keeping row order within a folder.
    std::vector<std::uint64_t> fileCount(folders.size() + 1, 0);
    // Same counting scheme keyed by folder. Scanning rows in order keeps their order within each
    // folder.
    for (const FolderId folder : m_fileFolders) {
        ++fileCount[folder + 1];
    }
    for (std::size_t i = 1; i < fileCount.size(); ++i) {
        fileCount[i] += fileCount[i - 1];
    }
    for (FolderId id = 0; id < folders.size(); ++id) {
        folders[id].fileBegin = folders[id].fileEnd = fileCount[id];
    }
    std::vector<FileEntry> grouped(tree.m_files.size());
    for (std::size_t i = 0; i < tree.m_files.size(); ++i) {
        // fileEnd serves as the cursor, as childEnd does above.
        grouped[folders[m_fileFolders[i]].fileEnd++] = tree.m_files[i];
    }
    tree.m_files = std::move(grouped);
    // The builder is consumed (rvalue-qualified) and must not be used after finish().
    m_fileFolders = {};
    return std::move(m_tree);
}

}  // namespace lodestack::catalogue
