#include "tools/unspool/copy/new_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/posix/io.h"
#include "tools/unspool/copy/stale_files.h"

namespace lodestack::unspool {
namespace {

Error systemError(const std::string& what, int code = errno) {
    return makeError(what + ": " + std::strerror(code), code);
}

constexpr std::uint64_t kWriteBackStep = 8 * 1024 * 1024;
// Zero bytes are skipped in runs of this length, aligned to it in the file.
constexpr std::size_t kHoleGranule = 64 * 1024;
// Buffered writes of 512 KiB and more into a new file were measured several times
// slower than 256 KiB ones (ext4 with large page-cache folios).
constexpr std::size_t kWritePiece = 4 * kHoleGranule;
constexpr std::string_view kHiddenPrefix = ".unspool-";
constexpr std::string_view kHiddenSuffix = ".part";

std::string hiddenNameCandidate() {
    static const std::string prefix = workFilePrefix(kHiddenPrefix);
    static std::atomic<unsigned> counter{0};
    return prefix + std::to_string(counter++) + std::string(kHiddenSuffix);
}

bool allZero(std::span<const std::byte> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
}

Result<void> placeUnderName(int folderFd, const std::string& from, const std::string& to,
                            bool replace) {
    const int code =
        replace ? (::renameat(folderFd, from.c_str(), folderFd, to.c_str()) == 0 ? 0 : errno)
                : posix::renameWithoutReplacing(folderFd, from.c_str(), folderFd, to.c_str());
    if (code != 0) {
        return systemError("cannot name the file " + to, code);
    }
    return {};
}

}  // namespace

SealedFile::~SealedFile() {
    if (!m_hiddenName.empty() && m_folder) {
        ::unlinkat(m_folder->fd(), m_hiddenName.c_str(), 0);
    }
}

Result<void> SealedFile::place(const std::string& name, bool replace) {
    auto placed = placeUnderName(m_folder->fd(), m_hiddenName, name, replace);
    if (placed) {
        m_hiddenName.clear();
    }
    return placed;
}

Result<NewFile> NewFile::create(std::shared_ptr<const FolderHandle> folder) {
    // Partial files of a killed run would stay for ever otherwise.
    removeStaleWorkFiles(folder->fd(), folder->id(), kHiddenPrefix, kHiddenSuffix);
    for (;;) {
        std::string name = hiddenNameCandidate();
        posix::UniqueFd fd(::openat(folder->fd(), name.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (fd) {
            return NewFile(std::move(folder), std::move(fd), std::move(name));
        }
        if (errno != EEXIST) {
            return systemError("cannot create a file in the folder");
        }
    }
}

NewFile::~NewFile() {
    if (m_fd) {
        m_fd.reset();
        ::unlinkat(m_folder->fd(), m_hiddenName.c_str(), 0);
    }
}

Result<void> NewFile::append(std::span<const std::byte> bytes) {
    // Granules holding data go out together, a piece at a time; zero granules are skipped.
    std::size_t runStart = 0;
    for (std::size_t at = 0; at < bytes.size(); at += kHoleGranule) {
        const std::size_t end = std::min(at + kHoleGranule, bytes.size());
        m_endsInHole = allZero(bytes.subspan(at, end - at));
        const std::size_t runEnd = m_endsInHole ? at : end;
        if (m_endsInHole || runEnd - runStart >= kWritePiece) {
            if (auto written = write(bytes.subspan(runStart, runEnd - runStart), m_size + runStart);
                !written) {
                return written;
            }
            runStart = end;
        }
    }
    if (auto written = write(bytes.subspan(runStart), m_size + runStart); !written) {
        return written;
    }
    m_size += bytes.size();
    // A large file is sent on its way to the disc while it is copied, so the sync
    // that makes it durable waits for its tail only.
    if (m_size - m_writtenBackTo >= kWriteBackStep) {
        ::sync_file_range(m_fd.get(), static_cast<off_t>(m_writtenBackTo),
                          static_cast<off_t>(m_size - m_writtenBackTo), SYNC_FILE_RANGE_WRITE);
        m_writtenBackTo = m_size;
    }
    return {};
}

Result<void> NewFile::write(std::span<const std::byte> bytes, std::uint64_t offset) {
    if (bytes.empty()) {
        return {};
    }
    const ssize_t written =
        ::pwrite(m_fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
    if (written != static_cast<ssize_t>(bytes.size())) {
        return written < 0 ? systemError("cannot write") : makeError("short write", ENOSPC);
    }
    return {};
}

Result<SealedFile> NewFile::seal() {
    return finish(false);
}

Result<void> NewFile::commit(const std::string& name, bool replace) {
    auto sealed = finish(true);
    if (!sealed) {
        return sealed.error();
    }
    if (auto placed = sealed->place(name, replace); !placed) {
        return placed;
    }
    if (::fsync(sealed->folder().fd()) != 0) {
        return systemError("cannot write the folder of " + name);
    }
    return {};
}

Result<SealedFile> NewFile::finish(bool sync) {
    // A file ending in a hole gets its full length here.
    int failure =
        !m_endsInHole || ::ftruncate(m_fd.get(), static_cast<off_t>(m_size)) == 0 ? 0 : errno;
    if (failure == 0 && sync && ::fsync(m_fd.get()) != 0) {
        failure = errno;
    }
    const int closeFailure = m_fd.close();
    SealedFile sealed(std::move(m_folder), std::move(m_hiddenName));
    if (failure != 0 || closeFailure != 0) {
        return systemError("cannot write the file", failure != 0 ? failure : closeFailure);
    }
    return sealed;
}

}  // namespace lodestack::unspool
