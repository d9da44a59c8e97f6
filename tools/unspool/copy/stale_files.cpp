/*
 * Finds work files left by processes that have ended and deletes them. A sweep lists the folder
 * once per folder identity and prefix in this process, takes the process id from each matching
 * name, and unlinks the entry when the kernel reports no such process.
 */
#include "tools/unspool/copy/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <memory>
#include <set>
#include <utility>

#include "platform/posix/unique_fd.h"

namespace lodestack::unspool {
namespace {

bool processEnded(std::string_view pidText) {
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    // The whole text must be a positive id; kill with 0 or a negative id would address process
    // groups instead.
    if (error != std::errc() || end != pidText.data() + pidText.size() || pid <= 0) {
        return false;
    }
    // Signal 0 only probes: ESRCH means no such process, while EPERM means one exists under
    // another user, so its files stay.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The process id of a work file's name; empty when the name is not one.
std::string_view ownerOf(std::string_view name, std::string_view prefix, std::string_view suffix) {
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) {
        return {};
    }
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    // Prefix "unspool-" and name "unspool-4242-a.tmp" give "4242"; a name with no dash after the
    // prefix gives nothing.
    return dash == std::string_view::npos ? std::string_view{} : name.substr(0, dash);
}

// A folder is swept once per run, however many files go into it.
bool firstVisit(std::pair<dev_t, ino_t> folderId, std::string_view prefix) {
    static std::set<std::pair<std::pair<dev_t, ino_t>, std::string>> swept;
    return swept.emplace(folderId, std::string(prefix)).second;
}

}  // namespace

std::string workFilePrefix(std::string_view prefix) {
    return std::string(prefix) + std::to_string(::getpid()) + "-";
}

void removeStaleWorkFiles(int folderFd, std::string_view prefix, std::string_view suffix) {
    struct stat info {};
    if (::fstat(folderFd, &info) == 0) {
        removeStaleWorkFiles(folderFd, {info.st_dev, info.st_ino}, prefix, suffix);
    }
}

void removeStaleWorkFiles(int folderFd, std::pair<dev_t, ino_t> folderId, std::string_view prefix,
                          std::string_view suffix) {
    if (!firstVisit(folderId, prefix)) {
        return;
    }
    // A second descriptor is opened because closedir closes the one fdopendir takes, and the
    // caller's folderFd must stay open.
    posix::UniqueFd listFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The listing owns the descriptor once it is made.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(listFd ? ::fdopendir(listFd.get()) : nullptr,
                                            ::closedir);
    if (!dir) {
        return;
    }
    listFd.release();
    while (const dirent* item = ::readdir(dir.get())) {
        const std::string_view owner = ownerOf(item->d_name, prefix, suffix);
        // The "." and ".." entries never match; unlinkat without AT_REMOVEDIR removes only
        // non-folders, and its failures are passed over.
        if (!owner.empty() && processEnded(owner)) {
            ::unlinkat(folderFd, item->d_name, 0);
        }
    }
}

}  // namespace lodestack::unspool
