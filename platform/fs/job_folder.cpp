#include "platform/fs/job_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::fs {

namespace {

constexpr const char* kLockName = ".lodestack-job";
constexpr std::string_view kClaimPrefix = ".lodestack-claim-";
// A claim fails only when a dead claimer's leftovers are swept from under it;
// the next attempt starts afresh.
constexpr int kClaimAttempts = 5;

Result<std::filesystem::path> newClaimFolder(const std::filesystem::path& root) {
    std::string pattern = (root / (std::string(kClaimPrefix) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return posix::ioError("cannot create a job folder in", root, errno);
    }
    return std::filesystem::path(pattern);
}

Result<void> writeNote(const std::filesystem::path& lockFile, const std::string& note) {
    posix::UniqueFd fd(::open(lockFile.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd || !posix::writeAll(fd.get(), note) || fd.close() != 0) {
        return posix::ioError("cannot write", lockFile, errno);
    }
    return {};
}

// A note is a path: more than this is no note of ours.
constexpr std::size_t kMaxNote = 64 * 1024;

std::string readNote(int fd) {
    std::string note;
    char buffer[4096];
    ssize_t got;
    while (note.size() <= kMaxNote && (got = ::read(fd, buffer, sizeof buffer)) > 0) {
        note.append(buffer, static_cast<std::size_t>(got));
    }
    return note.size() <= kMaxNote ? note : std::string();
}

// The lock file of a job folder: a regular file, never followed through a link and never
// waited on (a FIFO planted at its name would hold every later start).
posix::UniqueFd openLockFile(const std::filesystem::path& file) {
    posix::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    if (fd && (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        fd.reset();
        errno = EINVAL;
    }
    return fd;
}

}  // namespace

// One attempt: a private folder, locked and noted, then renamed into place, so a
// folder under the job's name is never seen without its lock held.
Result<std::optional<JobFolder>> JobFolder::claimOnce(const std::filesystem::path& root,
                                                      const std::string& id,
                                                      const std::string& note) {
    auto staging = newClaimFolder(root);
    if (!staging) {
        return staging.error();
    }
    std::error_code ignored;
    auto lock = posix::FileLock::acquire(*staging / kLockName, posix::FileLock::Wait::Never);
    auto noted = lock ? writeNote(*staging / kLockName, note) : Result<void>(lock.error());
    if (!noted) {
        std::filesystem::remove_all(*staging, ignored);
        return noted.error();
    }
    const auto target = root / id;
    if (const int code =
            posix::renameWithoutReplacing(AT_FDCWD, staging->c_str(), AT_FDCWD, target.c_str());
        code != 0) {
        std::filesystem::remove_all(*staging, ignored);
        if (code == EEXIST) {
            return std::optional<JobFolder>();
        }
        return posix::ioError("cannot claim the job folder", target, code);
    }
    return std::optional<JobFolder>(JobFolder(target, std::move(*lock)));
}

Result<std::optional<JobFolder>> JobFolder::claim(const std::filesystem::path& root,
                                                  const std::string& id, const std::string& note) {
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error) {
        return posix::ioError("cannot create", root, error.value());
    }
    Result<std::optional<JobFolder>> claimed = makeError("");
    for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
        claimed = claimOnce(root, id, note);
        if (claimed) {
            break;
        }
    }
    return claimed;
}

JobFolder::JobFolder(JobFolder&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_lock(std::exchange(other.m_lock, {})) {}

JobFolder& JobFolder::operator=(JobFolder&& other) noexcept {
    if (this != &other) {
        removeFolder();
        m_path = std::exchange(other.m_path, {});
        m_lock = std::exchange(other.m_lock, {});
    }
    return *this;
}

JobFolder::~JobFolder() {
    removeFolder();
}

// Removed while the lock is still held, so no other job takes it for a dead one's.
void JobFolder::removeFolder() {
    if (m_lock) {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
        m_lock.reset();
    }
}

std::vector<DeadJob> clearDeadJobFolders(const std::filesystem::path& root) {
    std::vector<DeadJob> dead;
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end;
         it.increment(error)) {
        const auto& folder = it->path();
        const std::string name = folder.filename().string();
        const bool claimFolder = name.starts_with(kClaimPrefix);
        if (it->is_symlink(error) || !it->is_directory(error)) {
            continue;
        }
        posix::UniqueFd lock = openLockFile(folder / kLockName);
        const bool unlocked =
            lock ? ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 : claimFolder && errno == ENOENT;
        if (!unlocked) {
            continue;  // alive, or not a job folder
        }
        if (!claimFolder) {
            dead.push_back({name, readNote(lock.get())});
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return dead;
}

}  // namespace lodestack::fs
