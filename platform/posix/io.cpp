#include "platform/posix/io.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace lodestack::posix {

namespace {

// Buffered file writes go in pieces of at most this: on the Linux 6.x guests we run on,
// writes of 512 KiB and more into a fresh file ran 4-8x slower than 64-256 KiB writes (the
// kernel's copy into large page-cache folios), while more calls cost next to nothing.
constexpr std::size_t kFileWritePiece = 256 * 1024;
constexpr std::size_t kWholeTransfer = ~std::size_t{0};

// Calls step(bytes, count, done) until every byte is taken, offering at most `piece`
// bytes to each call; step is one write call.
template <class Step>
bool transferAll(const void* data, std::size_t size, std::size_t piece, Step step) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t taken = step(bytes + done, std::min(size - done, piece), done);
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        if (taken <= 0) {
            if (taken == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<std::size_t>(taken);
    }
    return true;
}

}  // namespace

Error ioError(std::string_view what, const std::filesystem::path& file, int code) {
    return makeError(std::string(what) + " " + file.string() + ": " + std::strerror(code), code);
}

bool writeAll(int fd, const void* data, std::size_t size) {
    return transferAll(data, size, kFileWritePiece,
                       [fd](const char* bytes, std::size_t count, std::size_t) {
                           return ::write(fd, bytes, count);
                       });
}

bool pwriteAll(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return transferAll(data, size, kFileWritePiece,
                       [fd, offset](const char* bytes, std::size_t count, std::size_t done) {
                           return ::pwrite(fd, bytes, count, static_cast<off_t>(offset + done));
                       });
}

bool sendAll(int fd, const void* data, std::size_t size) {
    return transferAll(data, size, kWholeTransfer,
                       [fd](const char* bytes, std::size_t count, std::size_t) {
                           return ::send(fd, bytes, count, MSG_NOSIGNAL);
                       });
}

int renameWithoutReplacing(int fromFolder, const char* from, int toFolder, const char* to) {
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    struct stat info {};
    if (::fstatat(fromFolder, from, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        // A folder renamed onto an empty folder replaces it; the empty one is the claim.
        if (::mkdirat(toFolder, to, 0700) != 0 || ::renameat(fromFolder, from, toFolder, to) != 0) {
            return errno;
        }
        return 0;
    }
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0) {
        return errno;
    }
    ::unlinkat(fromFolder, from, 0);
    return 0;
}

}  // namespace lodestack::posix
