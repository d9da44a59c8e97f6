// A receiving window: a listening socket named by its handle plus its title file.
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/bus/bus.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"

namespace lodestack::bus {

namespace {

using detail::UniqueFd;

constexpr int kHandleAttempts = 64;
constexpr int kListenBacklog = 64;
// A sender writes its whole request right after connecting; one that stalls must
// not freeze the window that serves it.
constexpr timeval kRequestTimeout{5, 0};

Handle randomHandle() {
    Handle handle = 0;
    // Small requests from getrandom only fail when a signal interrupts them.
    while (handle == 0) {
        if (::getrandom(&handle, sizeof(handle), 0) != sizeof(handle)) {
            handle = 0;
        }
    }
    return handle;
}

// Binds a fresh handle's socket name; a taken name (live or stale) is skipped.
Result<std::pair<Handle, UniqueFd>> bindFreshHandle(const std::filesystem::path& folder) {
    for (int attempt = 0; attempt < kHandleAttempts; ++attempt) {
        const Handle handle = randomHandle();
        auto address = detail::SocketAddress::forPath(detail::socketPath(folder, handle));
        if (!address) {
            return address.error();
        }
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) {
            return makeError(std::string("cannot create socket: ") + std::strerror(errno), errno);
        }
        if (::bind(fd.get(), address->get(), address->size()) == 0) {
            if (::listen(fd.get(), kListenBacklog) != 0) {
                const int code = errno;
                ::unlink(detail::socketPath(folder, handle).c_str());
                return makeError(std::string("cannot listen: ") + std::strerror(code), code);
            }
            return std::pair{handle, std::move(fd)};
        }
        if (errno != EADDRINUSE) {
            return makeError("cannot bind " + detail::socketPath(folder, handle).string() + ": " +
                                 std::strerror(errno),
                             errno);
        }
    }
    return makeError("no free window handle in " + folder.string(), EADDRINUSE);
}

bool peerHasUid(int connection, unsigned uid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == uid;
}

std::optional<Message> readRequest(int connection) {
    detail::RequestHeaderBytes headerBytes;
    if (!detail::readExact(connection, headerBytes.data(), headerBytes.size())) {
        return std::nullopt;
    }
    const auto header = detail::decodeRequestHeader(headerBytes);
    if (!header) {
        return std::nullopt;
    }
    Message message{header->kind, header->wParam, header->tag, {}};
    message.payload.resize(header->payloadLength);
    if (!detail::readExact(connection, message.payload.data(), message.payload.size())) {
        return std::nullopt;
    }
    return message;
}

}  // namespace

Result<std::unique_ptr<Endpoint>> Endpoint::open(std::string_view title) {
    auto folder = runtimeFolder();
    if (!folder) {
        return folder.error();
    }
    auto bound = bindFreshHandle(*folder);
    if (!bound) {
        return bound.error();
    }
    auto& [handle, fd] = bound.value();
    // The socket listens before the title appears, so a lookup never finds a
    // title whose socket is not there yet.
    if (auto written = detail::writeTitle(*folder, handle, title); !written) {
        ::unlink(detail::socketPath(*folder, handle).c_str());
        return written.error();
    }
    return std::unique_ptr<Endpoint>(
        new Endpoint(handle, fd.release(), std::move(folder.value()), std::string(title)));
}

Endpoint::Endpoint(Handle handle, int listenFd, std::filesystem::path folder, std::string title)
    : m_handle(handle),
      m_listenFd(listenFd),
      m_folder(std::move(folder)),
      m_title(std::move(title)),
      m_acceptedUid(::geteuid()) {}

Endpoint::~Endpoint() {
    detail::removeEndpointFiles(m_folder, m_handle);
    ::close(m_listenFd);
}

Result<void> Endpoint::setTitle(std::string_view title) {
    if (auto written = detail::writeTitle(m_folder, m_handle, title); !written) {
        return written;
    }
    m_title = title;
    return {};
}

bool Endpoint::serveOne(const Handler& handler, int timeoutMs) {
    pollfd watched{m_listenFd, POLLIN, 0};
    if (::poll(&watched, 1, timeoutMs) <= 0) {
        return false;
    }
    UniqueFd connection(::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection) {
        return false;
    }
    ::setsockopt(connection.get(), SOL_SOCKET, SO_RCVTIMEO, &kRequestTimeout,
                 sizeof(kRequestTimeout));
    ::setsockopt(connection.get(), SOL_SOCKET, SO_SNDTIMEO, &kRequestTimeout,
                 sizeof(kRequestTimeout));
    if (!peerHasUid(connection.get(), m_acceptedUid)) {
        return true;
    }
    const auto message = readRequest(connection.get());
    if (!message) {
        return true;
    }
    const std::int64_t result = handler ? handler(*message) : 0;
    const auto reply = detail::encodeReply(result);
    detail::writeAll(connection.get(), reply.data(), reply.size());
    return true;
}

}  // namespace lodestack::bus
