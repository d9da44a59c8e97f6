/*
 * Builds Unix socket addresses from paths and opens connections in two ways: a non-blocking probe
 * that classes an endpoint as alive, stale or unreachable, and a blocking connect for a request.
 * Paths too long for sun_path are rewritten relative to an opened parent folder. readExact
 * completes a fixed-size read across short receives.
 */
#include "platform/bus/socket_io.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lodestack::bus::detail {

Result<SocketAddress> SocketAddress::forPath(const std::filesystem::path& path) {
    SocketAddress address;
    address.m_address.sun_family = AF_UNIX;
    std::string text = path.string();
    // sun_path must also hold the terminating NUL, hence >=; on Linux it holds 108 bytes.
    if (text.size() >= sizeof(address.m_address.sun_path)) {
        address.m_folderFd.reset(
            ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!address.m_folderFd) {
            return makeError(
                "cannot open folder " + path.parent_path().string() + ": " + std::strerror(errno),
                errno);
        }
        // Only the parent's length is removed: the file name must still fit after the /proc
        // prefix.
        text = "/proc/self/fd/" + std::to_string(address.m_folderFd.get()) + "/" +
               path.filename().string();
        if (text.size() >= sizeof(address.m_address.sun_path)) {
            return makeError("socket name too long: " + path.string(), ENAMETOOLONG);
        }
    }
    // The +1 copies the NUL, which fits because the size was checked to be below sun_path's.
    std::memcpy(address.m_address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

ProbeOutcome probeSocket(const std::filesystem::path& path) {
    auto address = SocketAddress::forPath(path);
    if (!address) {
        return ProbeOutcome::Unreachable;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        return ProbeOutcome::Unreachable;
    }
    if (::connect(fd.get(), address->get(), address->size()) == 0 || errno == EAGAIN) {
        return ProbeOutcome::Alive;
    }
    // Other errors, such as a refused permission, give Unreachable, so such a socket is not taken
    // for stale.
    return (errno == ECONNREFUSED || errno == ENOENT) ? ProbeOutcome::Stale
                                                      : ProbeOutcome::Unreachable;
}

std::optional<UniqueFd> connectSocket(const std::filesystem::path& path) {
    auto address = SocketAddress::forPath(path);
    if (!address) {
        return std::nullopt;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return std::nullopt;
    }
    int status;
    do {
        status = ::connect(fd.get(), address->get(), address->size());
    } while (status != 0 && errno == EINTR);
    if (status != 0) {
        return std::nullopt;
    }
    return fd;
}

void letWaitingThreadsRun() {
    ::sched_yield();
}

bool readExact(int fd, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(fd, bytes, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A return of 0 is end of file; that and any error other than EINTR end the read as
        // failed.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        // A short receive moves on past the bytes it got, and the loop asks for the rest.
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace lodestack::bus::detail
