// Finding windows: by exact title or by handle, among the endpoints that still
// answer; files left behind by a program that died are removed on the way.
#include <fcntl.h>
#include <sys/stat.h>

#include "platform/bus/bus.h"
#include "platform/bus/checked_folder.h"
#include "platform/bus/endpoint_files.h"

namespace lodestack::bus {

namespace {

std::optional<Handle> findIn(const detail::CheckedFolder& folder, std::string_view title) {
    for (Handle handle : detail::listHandles(folder.path, detail::kTitleSuffix)) {
        if (detail::openTitleIfIs(folder.fd.get(), handle, title) &&
            detail::isLive(folder.path, handle)) {
            return handle;
        }
    }
    return std::nullopt;
}

// The title file this thread last found holding the title of the window it tries
// first, kept open. While that very file is still at its name the title holds: title
// files are replaced, never written in place, and the inode of an open file is not
// given to another. So a run of reports costs one stat each instead of a read.
struct SeenTitle {
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    Handle handle = 0;
    std::string title;
    posix::UniqueFd file;
    dev_t device = 0;
    ino_t inode = 0;
};

SeenTitle& seenTitle() {
    thread_local SeenTitle seen;
    return seen;
}

bool stillSeen(const detail::CheckedFolder& folder, Handle handle, std::string_view title) {
    const SeenTitle& seen = seenTitle();
    struct stat info {};
    return seen.file && seen.handle == handle && seen.title == title &&
           seen.folderDevice == folder.device && seen.folderInode == folder.inode &&
           ::fstatat(folder.fd.get(), detail::titleFileName(handle).c_str(), &info,
                     AT_SYMLINK_NOFOLLOW) == 0 &&
           info.st_dev == seen.device && info.st_ino == seen.inode;
}

bool titleHeld(const detail::CheckedFolder& folder, Handle handle, std::string_view title) {
    if (stillSeen(folder, handle, title)) {
        return true;
    }
    auto file = detail::openTitleIfIs(folder.fd.get(), handle, title);
    struct stat info {};
    if (!file || ::fstat(file->get(), &info) != 0) {
        return file.has_value();
    }
    seenTitle() = SeenTitle{folder.device,    folder.inode, handle,     std::string(title),
                            std::move(*file), info.st_dev,  info.st_ino};
    return true;
}

// The window tried first while this thread keeps a connection to it needs no probe.
bool holdsTitle(const detail::CheckedFolder& folder, Handle handle, std::string_view title) {
    return titleHeld(folder, handle, title) &&
           (detail::keptConnectionOpen(detail::socketPath(folder.path, handle)) ||
            detail::isLive(folder.path, handle));
}

}  // namespace

std::optional<Handle> findWindow(std::string_view title) {
    return findWindow(title, std::nullopt);
}

std::optional<Handle> findWindow(std::string_view title, std::optional<Handle> tryFirst) {
    return detail::inCheckedFolder([&](const detail::CheckedFolder& folder) {
        if (tryFirst && holdsTitle(folder, *tryFirst, title)) {
            return tryFirst;
        }
        return findIn(folder, title);
    });
}

bool windowExists(Handle handle) {
    return detail::inCheckedFolder(
        [&](const detail::CheckedFolder& folder) { return detail::isLive(folder.path, handle); });
}

std::optional<std::string> windowTitle(Handle handle) {
    return detail::inCheckedFolder(
        [&](const detail::CheckedFolder& folder) -> std::optional<std::string> {
            if (!detail::isLive(folder.path, handle)) {
                return std::nullopt;
            }
            return detail::readTitle(folder.fd.get(), handle);
        });
}

}  // namespace lodestack::bus
