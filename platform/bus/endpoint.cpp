// A receiving window: a listening socket named by its handle plus its title file.
#include <poll.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/bus/bus.h"
#include "platform/bus/connections.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"

namespace lodestack::bus {

namespace {

using detail::UniqueFd;

// Each attempt draws a new random handle; a name already taken, whether by a live or a stale
// socket, fails bind with EADDRINUSE.
constexpr int kHandleAttempts = 64;
constexpr int kListenBacklog = 64;

// Zero is never returned: a failed or short getrandom and a drawn zero both retry.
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
        // An address that cannot be formed is returned at once instead of trying another handle.
        auto address = detail::SocketAddress::forPath(detail::socketPath(folder, handle));
        if (!address) {
            return address.error();
        }
        // A socket from a failed attempt is closed by UniqueFd when the loop iteration ends.
        UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!fd) {
            return makeError(std::string("cannot create socket: ") + std::strerror(errno), errno);
        }
        if (::bind(fd.get(), address->get(), address->size()) == 0) {
            if (::listen(fd.get(), kListenBacklog) != 0) {
                // errno is saved before unlink can change it; the bound file is removed so no dead
                // socket keeps the name.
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

}  // namespace

// Order: folder, bound and listening socket, then title. If the title fails, the socket file is
// removed and the descriptor in `bound` closes on return.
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
    // The descriptor leaves UniqueFd here; the Endpoint owns it from now on and closes it in its
    // destructor.
    return std::unique_ptr<Endpoint>(
        new Endpoint(handle, fd.release(), std::move(folder.value()), std::string(title)));
}

Endpoint::Endpoint(Handle handle, int listenFd, std::filesystem::path folder, std::string title)
    : m_handle(handle),
      m_listenFd(listenFd),
      m_folder(std::move(folder)),
      m_title(std::move(title)),
      m_connections(std::make_unique<detail::ConnectionSet>(::geteuid())) {}

Endpoint::~Endpoint() {
    // The files go while the socket is still open, so their names are gone before the listener
    // closes.
    detail::removeEndpointFiles(m_folder, m_handle);
    ::close(m_listenFd);
}

Result<void> Endpoint::setTitle(std::string_view title) {
    if (auto written = detail::writeTitle(m_folder, m_handle, title); !written) {
        return written;
    }
    // The stored title changes only after the file is replaced, so a failure leaves both at the
    // old title.
    m_title = title;
    return {};
}

void Endpoint::setAcceptedUidForTesting(unsigned uid) {
    m_connections->setAcceptedUid(uid);
}

// Caps the wait at the next stall deadline, rounded up. Example: timeoutMs -1 (no limit), deadline
// 1.2 ms away: ceil gives 2, poll waits 2 ms; a passed deadline gives 0.
int Endpoint::pollTimeout(int timeoutMs) const {
    const auto deadline = m_connections->nextDeadline();
    if (!deadline) {
        return timeoutMs;
    }
    const auto untilDeadline =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - detail::BusClock::now());
    const int limit = static_cast<int>(std::max<std::int64_t>(untilDeadline.count(), 0));
    return timeoutMs < 0 ? limit : std::min(timeoutMs, limit);
}

bool Endpoint::serveOne(const Handler& handler, int timeoutMs) {
    // Busy connections are left out; the listener, watched only while there is room, goes last, so
    // watched[i] matches servable[i] and watched.back() is the listener.
    std::vector<pollfd> watched;
    const auto servable = m_connections->servable();
    for (const auto& connection : servable) {
        watched.push_back({connection.fd, POLLIN, 0});
    }
    const bool listening = !m_connections->full();
    if (listening) {
        watched.push_back({m_listenFd, POLLIN, 0});
    }
    // When poll fails or times out, nothing is served, but stalled connections are still closed
    // below.
    const int ready = ::poll(watched.data(), watched.size(), pollTimeout(timeoutMs));
    bool arrived = false;
    for (std::size_t i = 0; ready > 0 && i < servable.size(); ++i) {
        if (watched[i].revents != 0) {
            // A false result means the set has already forgotten the connection, so nothing more
            // is done here.
            m_connections->serve(servable[i].id, handler);
            arrived = true;
        }
    }
    if (ready > 0 && listening && watched.back().revents != 0) {
        // A new sender has usually written its frame already: answer it now.
        for (const auto& connection : m_connections->acceptFrom(m_listenFd)) {
            m_connections->serve(connection.id, handler);
            arrived = true;
        }
    }
    // Runs on every call, including timeouts, which is why pollTimeout wakes at the deadline.
    m_connections->closeStalled(detail::BusClock::now());
    return arrived;
}

}  // namespace lodestack::bus
