/*
 * Sorts file-system entries into what an archive keeps, folders and regular files, and what it
 * skips. sourceEntryAt checks one path with lstat, and visitSourceFolder walks one folder with
 * readdir, where listedEntry decides folders from the directory entry and stats the rest with
 * fstatat. Both routes end in entryFromStat, so a path checked on its own and the same entry met
 * in a listing get the same answer.
 */
#include "platform/fs/source_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace lodestack::fs {

namespace {

// Lets the unique_ptr close the DIR stream on every way out of visitSourceFolder, the early break
// included.
struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::optional<SourceEntry> entryFromStat(const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return SourceEntry{true, 0, 0};
    }
    if (S_ISREG(info.st_mode)) {
        return SourceEntry{false, static_cast<std::uint64_t>(info.st_size),
                           static_cast<std::int64_t>(info.st_mtim.tv_sec)};
    }
    return std::nullopt;
}

// A folder needs no stat (its size comes from its content); other kinds the
// directory names are skipped without one.
std::optional<SourceEntry> listedEntry(int folderFd, const dirent& item) {
    // DT_UNKNOWN comes from file systems that leave d_type unset; such entries fall through to
    // fstatat, so links and special files are still screened out there.
    if (item.d_type == DT_DIR) {
        return SourceEntry{true, 0, 0};
    }
    if (item.d_type != DT_REG && item.d_type != DT_UNKNOWN) {
        return std::nullopt;
    }
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW stats a link itself, so entryFromStat sees a link type and drops it
    // rather than judging its target.
    if (fstatat(folderFd, item.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;  // vanished since it was listed
    }
    return entryFromStat(info);
}

}  // namespace

std::optional<SourceEntry> sourceEntryAt(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return entryFromStat(info);
}

bool visitSourceFolder(const std::string& folder, const SourceVisitor& visit) {
    const std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return false;
    }
    const int folderFd = dirfd(dir.get());
    while (const dirent* item = readdir(dir.get())) {
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0) {
            continue;
        }
        const auto entry = listedEntry(folderFd, *item);
        if (entry && !visit(item->d_name, *entry)) {
            break;
        }
    }
    return true;
}

std::string childPath(std::string_view folder, std::string_view name) {
    std::string path(folder);
    // An empty folder gets the slash too: childPath("", "b") yields "/b".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path.append(name);
}

}  // namespace lodestack::fs
