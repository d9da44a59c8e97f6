/*
 * Writes an image under a hidden, locked temporary name in the image's folder and moves it to the
 * image's name only when asked. create opens the folder, sweeps out earlier partial images whose
 * flock nobody holds, then creates a new file with O_EXCL, locks it and checks that the name still
 * leads to it. The locked descriptor stays open for the object's lifetime, and that lock is what
 * tells other writers it is live. place fsyncs and renames the file without replacing anything but
 * an empty file; until place succeeds, the destructor unlinks the temporary.
 */
#include "recorder/mmc/partial_image.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <utility>

#include "platform/posix/io.h"

namespace lodestack::recorder::mmc {

namespace {

namespace stdfs = std::filesystem;

constexpr std::string_view kSuffix = ".kilnwrite-part";

bool isPartialImageName(std::string_view name) {
    // The name must start with a dot and have at least two characters before the suffix, so
    // ".x.kilnwrite-part" matches while the bare suffix never does.
    return name.size() > 1 + kSuffix.size() && name.front() == '.' && name.ends_with(kSuffix);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    // Device and inode identify a file whatever name reaches it.
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the descriptor still is the file under that name: a sweeper may have
// removed the name between its creation and its lock.
bool stillNamed(int fd, int folderFd, const char* name) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folderFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(opened, named);
}

// Only EINTR is retried; any other failure returns false and leaves errno for the caller.
bool lock(int fd, int operation) {
    int status;
    do {
        status = ::flock(fd, operation);
    } while (status != 0 && errno == EINTR);
    return status == 0;
}

// A partial image nobody holds: its writer is gone.
void removeIfDead(int folderFd, const char* name) {
    // LOCK_NB makes the lock fail at once when a live writer holds it. Symlinks, other file types
    // and unopenable names are skipped.
    posix::UniqueFd fd(::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        !lock(fd.get(), LOCK_EX | LOCK_NB)) {
        return;
    }
    // Checked again after locking, because another sweeper may have unlinked and replaced the name
    // in between; unlinking then would remove a different file.
    if (stillNamed(fd.get(), folderFd, name)) {
        ::unlinkat(folderFd, name, 0);
    }
}

void removeDeadPartialImages(int folderFd, const stdfs::path& folder) {
    std::error_code ec;
    // A directory error ends the sweep quietly, and create goes on regardless.
    for (auto it = stdfs::directory_iterator(folder, ec); !ec && it != stdfs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (isPartialImageName(name)) {
            removeIfDead(folderFd, name.c_str());
        }
    }
}

// For example, /x/disc.iso with pid 4242 and attempt 0 gives ".disc.iso.4242-0.kilnwrite-part".
std::string partialName(const stdfs::path& image, int attempt) {
    return "." + image.filename().string() + "." + std::to_string(::getpid()) + "-" +
           std::to_string(attempt) + std::string(kSuffix);
}

bool isEmptyFile(const stdfs::path& file) {
    struct stat info {};
    // lstat, so a symlink at the image's name is never taken for an empty file.
    return ::lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
}

}  // namespace

Result<PartialImage> PartialImage::create(const stdfs::path& image) {
    const stdfs::path folder = image.parent_path();
    posix::UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd) {
        return posix::ioError("cannot open the folder", folder, errno);
    }
    removeDeadPartialImages(folderFd.get(), folder);
    // EEXIST means a file with this pid and attempt is still there after the sweep; the next
    // attempt number is tried.
    for (int attempt = 0;; ++attempt) {
        const std::string name = partialName(image, attempt);
        posix::UniqueFd fd(::openat(folderFd.get(), name.c_str(),
                                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            if (errno == EEXIST) {
                continue;  // a live writer that had our process id before
            }
            return posix::ioError("cannot create", folder / name, errno);
        }
        // This blocks, but on a file just made with O_EXCL only a sweeper's brief lock can hold it
        // up.
        if (!lock(fd.get(), LOCK_EX)) {
            const int code = errno;
            ::unlinkat(folderFd.get(), name.c_str(), 0);
            return posix::ioError("cannot lock", folder / name, code);
        }
        // If a sweeper removed the name before the lock was taken, this descriptor leads nowhere.
        // The loop closes it and tries the next attempt.
        if (stillNamed(fd.get(), folderFd.get(), name.c_str())) {
            return PartialImage(image, folder / name, std::move(fd));
        }
    }
}

PartialImage::PartialImage(PartialImage&& other) noexcept
    : m_image(std::move(other.m_image)),
      m_path(std::exchange(other.m_path, {})),
      m_lock(std::move(other.m_lock)) {}

PartialImage::~PartialImage() {
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
    }
}

Result<void> PartialImage::place() {
    if (m_path.empty()) {
        return makeError(m_image.string() + " was placed already");
    }
    // The fsync comes first, so the image's name never leads to bytes that are not yet on disk.
    if (::fsync(m_lock.get()) != 0) {
        return posix::ioError("cannot make durable", m_path, errno);
    }
    int code = posix::renameWithoutReplacing(AT_FDCWD, m_path.c_str(), AT_FDCWD, m_image.c_str());
    // Only an empty regular file at the name is replaced, by a plain rename.
    if (code == EEXIST && isEmptyFile(m_image)) {
        code = ::rename(m_path.c_str(), m_image.c_str()) == 0 ? 0 : errno;
    }
    if (code == EEXIST) {
        return makeError(m_image.string() + " exists already; an image is never overwritten", code);
    }
    if (code != 0) {
        return posix::ioError("cannot name the image", m_image, code);
    }
    // An empty path marks the image as placed: the destructor then skips the unlink, and a second
    // place fails.
    m_path.clear();
    return {};
}

}  // namespace lodestack::recorder::mmc
