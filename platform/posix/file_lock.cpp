/*
 * Opens or creates the lock file and takes an exclusive flock on it. The returned FileLock owns
 * the descriptor, so the lock lasts exactly as long as that object.
 */
#include "platform/posix/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "platform/posix/io.h"

namespace lodestack::posix {

Result<FileLock> FileLock::acquire(const std::filesystem::path& lockFile, Wait wait) {
    UniqueFd fd(::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!fd) {
        return ioError("cannot open the lock file", lockFile, errno);
    }
    const int operation = wait == Wait::Never ? LOCK_EX | LOCK_NB : LOCK_EX;
    int status;
    do {
        status = ::flock(fd.get(), operation);
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        const int code = errno;
        // Only the non-blocking request can fail with EWOULDBLOCK. That case gets its own message
        // and keeps the code that callers test for.
        return code == EWOULDBLOCK
                   ? makeError(lockFile.string() + " is held by another process", code)
                   : ioError("cannot lock", lockFile, code);
    }
    return FileLock(std::move(fd));
}

}  // namespace lodestack::posix
