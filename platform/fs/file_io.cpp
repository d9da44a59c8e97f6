/*
 * Reads whole files, and replaces them through a temporary file beside the target that is renamed
 * over it. writeFileAtomically and copyFileAtomically drive an AtomicFileWriter through open,
 * write and commit; commit syncs if needed, closes and renames. A failure in write, sync, close or
 * rename goes through fail(), which deletes the temporary file and reports the name the caller
 * gave. A symbolic link is resolved first, so the rename replaces its target and the link
 * survives.
 */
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
    // symlink_status tests the link itself. On any error the path is used as given, and the rename
    // then replaces the link.
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
        // weakly_canonical resolves even when the final target does not exist yet.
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
    // Static and atomic, so writers in the same process get distinct names. The pid keeps
    // processes apart, e.g. "a.ini" becomes "a.ini.tmp-4242-0".
    static std::atomic<unsigned> counter{0};
    for (int tries = 0; tries < 100; ++tries) {
        std::filesystem::path candidate = target;
        candidate += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return candidate;
        }
        // Only a taken name retries; any other error, such as a missing folder, fails at once.
        if (errno != EEXIST) {
            return ioError("cannot create a temporary file beside", target, errno);
        }
    }
    // After 100 taken names, the failure is reported as EEXIST.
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
    // A folder can be opened read-only, so it is refused here with EISDIR.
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
            // An interrupted read is retried rather than reported.
            if (errno == EINTR) {
                continue;
            }
            return ioError("cannot read", file, errno);
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    AtomicFileWriter writer;
    // On an early return the writer's destructor abandons it and deletes the temporary file.
    if (auto opened = writer.open(file); !opened) {
        return opened;
    }
    if (auto written = writer.write(bytes); !written) {
        return written;
    }
    return writer.commit();
}

AtomicFileWriter::~AtomicFileWriter() {
    abandon();
}

Result<bool> createNewFile(const std::filesystem::path& file) {
    UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!fd) {
        // A taken name is a normal answer (false), not an error.
        return errno == EEXIST ? Result<bool>(false) : ioError("cannot create", file, errno);
    }
    // A close error fails the call even though the file now exists.
    if (const int closeError = fd.close(); closeError != 0) {
        return ioError("cannot create", file, closeError);
    }
    return true;
}

Result<void> copyFileAtomically(const std::filesystem::path& source,
                                const std::filesystem::path& target) {
    UniqueFd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) {
        return ioError("cannot open", source, errno);
    }
    AtomicFileWriter out;
    if (auto opened = out.open(target); !opened) {
        return opened;
    }
    std::string buffer(256 * 1024, '\0');
    for (;;) {
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ioError("cannot read", source, errno);
        }
        if (got == 0) {
            // End of source commits. A copy cut short returns before this, and out's destructor
            // removes the temporary file, leaving target untouched.
            return out.commit();
        }
        if (auto written =
                out.write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            !written) {
            return written;
        }
    }
}

Result<void> AtomicFileWriter::open(const std::filesystem::path& file) {
    // Any earlier temporary file is dropped first, so one writer can be reused.
    abandon();
    m_synced = false;
    m_file = file;
    m_target = resolvedTarget(file);
    int rawFd = -1;
    auto temporary = createTemporaryBeside(m_target, rawFd);
    if (!temporary) {
        return temporary.error();
    }
    m_temporary = std::move(*temporary);
    // The writer takes the raw descriptor only after creation succeeded.
    m_fd.reset(rawFd);
    return {};
}

Result<void> AtomicFileWriter::write(std::string_view bytes) {
    // Cleared so that commit syncs the new bytes too.
    m_synced = false;
    if (!writeAll(m_fd.get(), bytes)) {
        return fail(errno);
    }
    return {};
}

Result<void> AtomicFileWriter::sync() {
    struct stat existing {};
    // With no existing file, stat fails and the temporary keeps its umask mode. Only the
    // permission bits (07777) are copied.
    if (::stat(m_target.c_str(), &existing) == 0 &&
        ::fchmod(m_fd.get(), existing.st_mode & 07777) != 0) {
        return fail(errno);
    }
    // Syncing before the rename keeps the new name from pointing at unwritten data after a crash.
    if (::fsync(m_fd.get()) != 0) {
        return fail(errno);
    }
    m_synced = true;
    return {};
}

Result<void> AtomicFileWriter::commit() {
    if (!m_synced) {
        if (auto synced = sync(); !synced) {
            return synced;
        }
    }
    // A close error is reported, and fail() then deletes the temporary file.
    if (const int closeError = m_fd.close(); closeError != 0) {
        return fail(closeError);
    }
    // The rename is atomic within one file system, which is why the temporary sits beside the
    // target.
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        return fail(errno);
    }
    // Cleared so that a later abandon() does not unlink the now-vanished temporary path.
    m_temporary.clear();
    return {};
}

void AtomicFileWriter::abandon() {
    // The descriptor closes before the file is unlinked.
    m_fd.reset();
    if (!m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

Result<void> AtomicFileWriter::fail(int code) {
    abandon();
    // Reports m_file, the name the caller gave, not the temporary or resolved path.
    return ioError("cannot write", m_file, code);
}

}  // namespace lodestack::fs
