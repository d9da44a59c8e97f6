#include "platform/posix/io.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lodestack::posix {

namespace {

// Calls step(bytes, count, done) until every byte is taken; step is one write call.
template <class Step>
bool transferAll(const void* data, std::size_t size, Step step) {
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t taken = step(bytes + done, size - done, done);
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
    return transferAll(data, size, [fd](const char* bytes, std::size_t count, std::size_t) {
        return ::write(fd, bytes, count);
    });
}

bool pwriteAll(int fd, const void* data, std::size_t size, std::uint64_t offset) {
    return transferAll(data, size,
                       [fd, offset](const char* bytes, std::size_t count, std::size_t done) {
                           return ::pwrite(fd, bytes, count, static_cast<off_t>(offset + done));
                       });
}

bool sendAll(int fd, const void* data, std::size_t size) {
    return transferAll(data, size, [fd](const char* bytes, std::size_t count, std::size_t) {
        return ::send(fd, bytes, count, MSG_NOSIGNAL);
    });
}

}  // namespace lodestack::posix
