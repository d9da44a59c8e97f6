#include "platform/fs/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::fs {
namespace {

using posix::ioError;
using posix::UniqueFd;
using posix::writeAll;

// The file a write lands on: the target of a symbolic link, so the link survives.
std::filesystem::path resolvedTarget(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        const auto target = std::filesystem::weakly_canonical(file, error);
        if (!error) {
            return target;
        }
    }
    return file;
}

// A fresh temporary file beside the target; O_EXCL keeps two writers apart and the
// creation mode lets the umask decide, as for any new file.
Result<std::filesystem::path> createTemporaryBeside(const std::filesystem::path& target, int& fd) {
    static std::atomic<unsigned> counter{0};
    for (int tries = 0; tries < 100; ++tries) {
        std::filesystem::path candidate = target;
        candidate += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return candidate;
        }
        if (errno != EEXIST) {
            return ioError("cannot create a temporary file beside", target, errno);
        }
    }
    return ioError("cannot create a temporary file beside", target, EEXIST);
}

}  // namespace

Result<std::string> readFileBytes(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return ioError("cannot open", file, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return ioError("cannot read", file, errno);
    }
    if (S_ISDIR(info.st_mode)) {
        return ioError("cannot read", file, EISDIR);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0) {
            return bytes;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return ioError("cannot read", file, errno);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    const auto target = resolvedTarget(file);
    int rawFd = -1;
    auto temporary = createTemporaryBeside(target, rawFd);
    if (!temporary) {
        return temporary.error();
    }
    UniqueFd fd(rawFd);
    const auto fail = [&](int code) -> Result<void> {
        ::unlink(temporary->c_str());
        return ioError("cannot write", file, code);
    };
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 &&
        ::fchmod(fd.get(), existing.st_mode & 07777) != 0) {
        return fail(errno);
    }
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0) {
        return fail(errno);
    }
    if (const int closeError = fd.close(); closeError != 0) {
        return fail(closeError);
    }
    if (::rename(temporary->c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    return {};
}

}  // namespace lodestack::fs
