/*
 * Turns a base folder plus a chain of shared name links into path text, and opens that folder one
 * level at a time. open starts from a descriptor on the base, optionally making each level with
 * mkdirat, and replaces the descriptor with the next level opened relative to it. The device and
 * inode of the last folder reached become the handle's id.
 */
#include "tools/unspool/copy/restore_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace lodestack::unspool {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

Error folderError(const std::string& what, const std::string& path) {
    // errno is read before the message is built, since the string work and strerror may overwrite
    // it.
    const int code = errno;
    return makeError("cannot " + what + " " + path + ": " + std::strerror(code), code);
}

}  // namespace

std::vector<std::string_view> RestoreFolder::subFolders() const {
    std::vector<std::string_view> names;
    for (const FolderLink* link = last.get(); link != nullptr; link = link->parent.get()) {
        names.push_back(link->name);
    }
    // The walk collects deepest first, so the list is reversed: links "a" then "b" under base give
    // {"a", "b"}; the views point into the links this folder keeps alive.
    return {names.rbegin(), names.rend()};
}

std::string RestoreFolder::text() const {
    std::string joined = base;
    for (const std::string_view sub : subFolders()) {
        // A slash is added only where none ends the text so far, so base "/" with sub "a" gives
        // "/a", not "//a".
        if (joined.empty() || joined.back() != '/') {
            joined += '/';
        }
        joined += sub;
    }
    return joined;
}

RestoreFolder RestoreFolder::child(std::string name) const {
    return {base, std::make_shared<const FolderLink>(FolderLink{std::move(name), last}),
            asItStands};
}

bool placeExists(std::string_view folder) {
    if (!folder.starts_with('/')) {
        return false;
    }
    // For "/mnt/x" only "/mnt" is checked; for "/" alone the find misses and the root itself is
    // checked.
    const std::size_t end = folder.find('/', 1);
    const std::string first(folder.substr(0, end));
    struct stat info {};
    return ::stat(first.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<FolderHandle> FolderHandle::open(const RestoreFolder& folder, bool create) {
    if (create) {
        std::error_code ignored;  // the open below tells whether it is there
        std::filesystem::create_directories(folder.base, ignored);
    }
    FolderHandle handle(posix::UniqueFd(::open(folder.base.c_str(), kFolderFlags)));
    if (!handle.m_fd) {
        return folderError("open the folder", folder.base);
    }
    // Without asItStands, O_NOFOLLOW makes openat fail on a link at any level below base; the base
    // itself is always followed.
    const int followFlag = folder.asItStands ? 0 : O_NOFOLLOW;
    RestoreFolder walked{folder.base, {}, folder.asItStands};
    for (const std::string_view name : folder.subFolders()) {
        const std::string sub(name);
        walked = walked.child(sub);
        // EEXIST is accepted so folders already there are simply entered.
        if (create && ::mkdirat(handle.fd(), sub.c_str(), 0777) != 0 && errno != EEXIST) {
            return folderError("create the folder", walked.text());
        }
        posix::UniqueFd next(::openat(handle.fd(), sub.c_str(), kFolderFlags | followFlag));
        if (!next) {
            return folderError("open the folder", walked.text());
        }
        handle.m_fd = std::move(next);
    }
    struct stat info {};
    if (::fstat(handle.fd(), &info) != 0) {
        return folderError("look at the folder", folder.text());
    }
    handle.m_id = {info.st_dev, info.st_ino};
    return handle;
}

bool FolderHandle::holds(const std::string& name) const {
    struct stat info {};
    return ::fstatat(fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool entryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace lodestack::unspool
