/*
 * Opens a source read-only, requires a regular file of exactly the planned size, lets readExactly
 * fill buffers up to that size, and has finish compare the size again before closing. Each failure
 * is an Error naming the path; a short read or a changed size goes through changedError. A move
 * hands the descriptor over and leaves -1 behind, so only one object closes it.
 */
#include "recorder/image/source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace lodestack::image {
namespace {

Error systemError(const std::string& path, const char* what, int error) {
    return makeError("source file \"" + path + "\": " + what + ": " + std::strerror(error), error);
}

}  // namespace

SourceFile::SourceFile(SourceFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)),
      m_path(std::move(other.m_path)),
      m_plannedSize(other.m_plannedSize),
      m_position(other.m_position) {}

SourceFile& SourceFile::operator=(SourceFile&& other) noexcept {
    if (this != &other) {
        // Closes this object's own descriptor before taking the other's, so it is not leaked.
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
        m_plannedSize = other.m_plannedSize;
        m_position = other.m_position;
    }
    return *this;
}

SourceFile::~SourceFile() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Error SourceFile::changedError(std::uint64_t nowSize) const {
    return makeError("source file \"" + m_path + "\" changed size since the image was planned (" +
                     std::to_string(m_plannedSize) + " bytes planned, " + std::to_string(nowSize) +
                     " now)");
}

Result<SourceFile> SourceFile::open(const std::string& path, std::uint64_t plannedSize) {
    SourceFile file;
    file.m_path = path;
    file.m_plannedSize = plannedSize;
    file.m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file.m_fd < 0) {
        return systemError(path, "cannot be opened", errno);
    }
    struct stat info {};
    if (::fstat(file.m_fd, &info) != 0) {
        return systemError(path, "cannot be examined", errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return makeError("source file \"" + path + "\" is no longer a regular file");
    }
    // A 32 MiB plan with the file now one byte longer fails here with "33554432 bytes planned,
    // 33554433 now".
    if (static_cast<std::uint64_t>(info.st_size) != plannedSize) {
        return file.changedError(info.st_size);
    }
    ::posix_fadvise(file.m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return file;
}

Result<void> SourceFile::readExactly(std::span<std::byte> out) {
    // A request past the planned size fails before any read, so the file is never read beyond its
    // plan.
    if (out.size() > remaining()) {
        return changedError(m_plannedSize);  // a caller's bug, never padded
    }
    while (!out.empty()) {
        const ssize_t got = ::read(m_fd, out.data(), out.size());
        if (got < 0) {
            // A read interrupted by a signal is retried rather than failed.
            if (errno == EINTR) {
                continue;
            }
            return systemError(m_path, "read failed", errno);
        }
        if (got == 0) {
            // The file ended early: the bytes read so far are reported as its size now.
            return changedError(m_position);
        }
        m_position += static_cast<std::uint64_t>(got);
        out = out.subspan(static_cast<std::size_t>(got));
    }
    return {};
}

Result<void> SourceFile::finish() {
    struct stat info {};
    if (::fstat(m_fd, &info) != 0) {
        return systemError(m_path, "cannot be examined", errno);
    }
    ::close(std::exchange(m_fd, -1));
    // Catches a file that grew while being read: every planned byte was read, yet it is now
    // larger.
    if (static_cast<std::uint64_t>(info.st_size) != m_plannedSize) {
        return changedError(info.st_size);
    }
    return {};
}

Result<void> checkSourceUnchanged(const std::string& path, std::uint64_t plannedSize) {
    auto file = SourceFile::open(path, plannedSize);
    if (!file) {
        return file.error();
    }
    // Open already compared the size once; finish compares again, then closes, without reading a
    // byte.
    return file->finish();
}

}  // namespace lodestack::image
