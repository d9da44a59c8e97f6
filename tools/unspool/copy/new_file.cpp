#include "tools/unspool/copy/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "tools/unspool/copy/stale_files.h"

namespace lodestack::unspool {
namespace {

Error systemError(const std::string& what) {
    const int code = errno;
    return makeError(what + ": " + std::strerror(code), code);
}

constexpr std::string_view kHiddenPrefix = ".unspool-";
constexpr std::string_view kHiddenSuffix = ".part";

std::string hiddenNameCandidate() {
    static std::atomic<unsigned> counter{0};
    return workFilePrefix(kHiddenPrefix) + std::to_string(counter++) + std::string(kHiddenSuffix);
}

bool allZero(std::span<const std::byte> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

Result<void> placeUnderName(int folderFd, const std::string& from, const std::string& to,
                            bool replace) {
    if (::renameat2(folderFd, from.c_str(), folderFd, to.c_str(), replace ? 0 : RENAME_NOREPLACE) ==
        0) {
        return {};
    }
    // File systems without RENAME_NOREPLACE: a hard link refuses an existing name too.
    if (errno == EINVAL && !replace &&
        ::linkat(folderFd, from.c_str(), folderFd, to.c_str(), 0) == 0) {
        ::unlinkat(folderFd, from.c_str(), 0);
        return {};
    }
    return systemError("cannot name the file " + to);
}

}  // namespace

Result<NewFile> NewFile::create(const FolderHandle& folder) {
    const int folderFd = ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0);
    if (folderFd < 0) {
        return systemError("cannot hold the folder");
    }
    // Partial files of a killed run would stay for ever otherwise.
    removeStaleWorkFiles(folderFd, kHiddenPrefix, kHiddenSuffix);
    for (;;) {
        std::string name = hiddenNameCandidate();
        const int fd = ::openat(folderFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return NewFile(folderFd, fd, std::move(name));
        }
        if (errno != EEXIST) {
            Error error = systemError("cannot create a file in the folder");
            ::close(folderFd);
            return error;
        }
    }
}

NewFile::NewFile(NewFile&& other) noexcept
    : m_folderFd(other.m_folderFd),
      m_fd(other.m_fd),
      m_hiddenName(std::move(other.m_hiddenName)),
      m_size(other.m_size) {
    other.m_folderFd = -1;
    other.m_fd = -1;
}

NewFile::~NewFile() {
    discard();
    if (m_folderFd >= 0) {
        ::close(m_folderFd);
    }
}

void NewFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlinkat(m_folderFd, m_hiddenName.c_str(), 0);
        m_fd = -1;
    }
}

Result<void> NewFile::append(std::span<const std::byte> bytes) {
    if (!allZero(bytes)) {
        const ssize_t written =
            ::pwrite(m_fd, bytes.data(), bytes.size(), static_cast<off_t>(m_size));
        if (written != static_cast<ssize_t>(bytes.size())) {
            return written < 0 ? systemError("cannot write") : makeError("short write", ENOSPC);
        }
    }
    m_size += bytes.size();
    return {};
}

Result<void> NewFile::commit(const std::string& name, bool replace) {
    // A file ending in a hole gets its full length here.
    if (::ftruncate(m_fd, static_cast<off_t>(m_size)) != 0) {
        return systemError("cannot set the size of " + name);
    }
    // On the disc before it takes its name, and the name on the disc after: a power
    // cut must not leave an empty file under the final name.
    const int fd = m_fd;
    m_fd = -1;
    const bool synced = ::fsync(fd) == 0;
    if (::close(fd) != 0 || !synced) {
        Error error = systemError("cannot write " + name);
        ::unlinkat(m_folderFd, m_hiddenName.c_str(), 0);
        return error;
    }
    auto placed = placeUnderName(m_folderFd, m_hiddenName, name, replace);
    if (!placed) {
        ::unlinkat(m_folderFd, m_hiddenName.c_str(), 0);
        return placed;
    }
    if (::fsync(m_folderFd) != 0) {
        return systemError("cannot write the folder of " + name);
    }
    return placed;
}

}  // namespace lodestack::unspool
