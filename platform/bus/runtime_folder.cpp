/*
 * Chooses the per-user runtime folder, creates it with mode 0700 and uses it only when it is a
 * folder owned by the effective user that group and others cannot enter. runtimeFolder returns the
 * checked path. checkedFolder opens the folder, checks it through the descriptor and caches the
 * result behind a mutex, opening again when the environment names another folder. recheckedFolder
 * tells a caller whose operation failed whether the folder was replaced, and swaps the cache only
 * if no other thread already did. Handles are formatted and parsed here as well.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/bus/bus.h"
#include "platform/bus/checked_folder.h"

namespace lodestack::bus {

namespace {

// Order: LODESTACK_RUNTIME_DIR as given, else "lodestack" under XDG_RUNTIME_DIR, else
// /tmp/lodestack-<euid>; an empty variable counts as unset. Example:
// XDG_RUNTIME_DIR=/run/user/1000 gives /run/user/1000/lodestack.
std::filesystem::path chosenRuntimeFolder() {
    const auto nonEmpty = [](const char* name) -> const char* {
        const char* value = std::getenv(name);
        return (value != nullptr && *value != '\0') ? value : nullptr;
    };
    if (const char* own = nonEmpty("LODESTACK_RUNTIME_DIR")) {
        return own;
    }
    if (const char* xdg = nonEmpty("XDG_RUNTIME_DIR")) {
        return std::filesystem::path(xdg) / "lodestack";
    }
    return "/tmp/lodestack-" + std::to_string(::geteuid());
}

Result<void> createPrivateFolder(const std::filesystem::path& folder) {
    // EEXIST is accepted without looking at what exists; the check that follows decides whether it
    // may be used.
    if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
        return {};
    }
    if (errno == ENOENT) {
        std::error_code error;
        // The error is ignored: the second mkdir reports the outcome through errno.
        std::filesystem::create_directories(folder.parent_path(), error);
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
            return {};
        }
    }
    return makeError(
        "cannot create runtime folder " + folder.string() + ": " + std::strerror(errno), errno);
}

// Anyone who could enter the folder could talk to our windows.
Result<void> checkPrivateFolder(const std::filesystem::path& folder, const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) {
        return makeError("runtime folder " + folder.string() + " is not a folder", ENOTDIR);
    }
    if (info.st_uid != ::geteuid()) {
        return makeError("runtime folder " + folder.string() + " belongs to another user", EPERM);
    }
    // Only the execute bits are refused: without them no other user can reach the sockets inside.
    if ((info.st_mode & (S_IXGRP | S_IXOTH)) != 0) {
        return makeError("runtime folder " + folder.string() + " can be entered by other users",
                         EPERM);
    }
    return {};
}

Result<void> checkPrivateFolder(const std::filesystem::path& folder) {
    struct stat info {};
    // lstat reports a symlink at the path as itself, so it fails the folder test instead of being
    // followed.
    if (::lstat(folder.c_str(), &info) != 0) {
        return makeError(
            "cannot inspect runtime folder " + folder.string() + ": " + std::strerror(errno),
            errno);
    }
    return checkPrivateFolder(folder, info);
}

// Opened first and checked through the descriptor: what was checked is what is used.
detail::CheckedFolderRef openCheckedFolder(const std::filesystem::path& chosen) {
    if (!createPrivateFolder(chosen)) {
        return nullptr;
    }
    // O_NOFOLLOW keeps a symlink at the chosen path from being followed to a folder elsewhere.
    posix::UniqueFd fd(::open(chosen.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !checkPrivateFolder(chosen, info)) {
        return nullptr;
    }
    auto folder = std::make_shared<detail::CheckedFolder>();
    folder->chosen = chosen;
    // Later paths go through /proc/self/fd/<n>, so they keep naming this opened folder even if the
    // chosen path is renamed or replaced; they hold only as long as fd, which the CheckedFolder
    // owns.
    folder->path = "/proc/self/fd/" + std::to_string(fd.get());
    folder->fd = std::move(fd);
    folder->device = info.st_dev;
    folder->inode = info.st_ino;
    // Device and inode identify this folder for recheckedFolder.
    return folder;
}

std::mutex& checkedFolderMutex() {
    static std::mutex mutex;
    return mutex;
}

detail::CheckedFolderRef& cachedFolder() {
    static detail::CheckedFolderRef folder;
    return folder;
}

}  // namespace

Result<std::filesystem::path> runtimeFolder() {
    auto folder = chosenRuntimeFolder();
    if (auto created = createPrivateFolder(folder); !created) {
        return created.error();
    }
    if (auto checked = checkPrivateFolder(folder); !checked) {
        return checked.error();
    }
    return folder;
}

detail::CheckedFolderRef detail::checkedFolder() {
    const auto chosen = chosenRuntimeFolder();
    std::lock_guard lock(checkedFolderMutex());
    CheckedFolderRef& cached = cachedFolder();
    // A failed open leaves null in the cache, so each later call tries again.
    if (!cached || cached->chosen != chosen) {
        cached = openCheckedFolder(chosen);
    }
    return cached;
}

detail::CheckedFolderRef detail::recheckedFolder(const CheckedFolderRef& failed) {
    auto fresh = openCheckedFolder(failed->chosen);
    // Same device and inode means the folder was not replaced, so the caller gets null and its
    // failure stands.
    if (fresh && fresh->device == failed->device && fresh->inode == failed->inode) {
        return nullptr;  // the same folder: what failed there stands
    }
    std::lock_guard lock(checkedFolderMutex());
    CheckedFolderRef& cached = cachedFolder();
    // Another thread may already have put a newer folder in the cache; only the entry that failed
    // is replaced.
    if (cached == failed) {
        cached = fresh;  // also when refused: the next use checks again
    }
    return fresh;
}

std::string formatHandle(Handle handle) {
    char text[16];
    // Example: 255 gives "0x000000FF"; "0x", eight digits and the terminator fill 11 of the 16
    // bytes.
    std::snprintf(text, sizeof(text), "0x%08X", handle);
    return text;
}

std::optional<Handle> parseHandle(std::string_view text) {
    int base = 10;
    // A bare "0x" stays base 10 and fails at 'x'. Examples: "0x1F" and "31" both give 31; "12ab"
    // fails the end check.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    Handle handle = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), handle, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return handle;
}

}  // namespace lodestack::bus
