#include "tools/tallyman/posix_source_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace lodestack::tallyman {
namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::optional<DirectoryEntry> entryFromStat(std::string name, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) {
        return DirectoryEntry{std::move(name), true, 0, 0};
    }
    if (S_ISREG(info.st_mode)) {
        return DirectoryEntry{std::move(name), false, static_cast<std::uint64_t>(info.st_size),
                              static_cast<std::int64_t>(info.st_mtim.tv_sec)};
    }
    return std::nullopt;
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<DirectoryEntry> PosixSourceLister::lookUp(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return entryFromStat(lastComponent(path), info);
}

std::optional<std::vector<DirectoryEntry>> PosixSourceLister::list(const std::string& folder) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) {
        return std::nullopt;
    }
    const int dirFd = dirfd(dir.get());
    std::vector<DirectoryEntry> entries;
    while (const dirent* item = readdir(dir.get())) {
        const char* name = item->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
            continue;
        }
        // A folder needs no stat: its size comes from its content.
        if (item->d_type == DT_DIR) {
            entries.push_back({name, true, 0, 0});
            continue;
        }
        if (item->d_type != DT_REG && item->d_type != DT_UNKNOWN) {
            continue;
        }
        struct stat info {};
        if (fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;  // vanished since it was listed
        }
        if (auto entry = entryFromStat(name, info)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

}  // namespace lodestack::tallyman
