// Synchronous sending, waiting for the reply as long as the receiver lives (it may
// be showing a dialog); its death ends the wait. A thread keeps its connection to
// the receiver it last sent to, so a run of messages (a planner's reports) costs a
// round trip each, not a connection each.
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

#include "platform/bus/bus.h"
#include "platform/bus/checked_folder.h"
#include "platform/bus/connections.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/local_delivery.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"
#include "platform/posix/io.h"

namespace lodestack::bus {

namespace {

// Well inside the receiver's limit for unused connections, so a kept connection
// is never taken up just as the receiver drops it.
constexpr auto kKeepUnused = std::chrono::seconds(1);

struct KeptConnection {
    std::filesystem::path socket;
    detail::UniqueFd fd;
    detail::BusClock::time_point lastUsed;
};

KeptConnection& keptConnection() {
    thread_local KeptConnection kept;
    return kept;
}

// A receiver that closed the connection after its last reply (or is gone)
// shows as readable: end of file.
bool stillOpen(int fd) {
    pollfd watched{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 0;
}

// Whether the receiver still holds it open shows when the request goes out: a closed
// one refuses it or ends the connection unanswered, and the request goes again on a
// new one.
std::optional<detail::UniqueFd> reusableConnection(const std::filesystem::path& socket) {
    KeptConnection& kept = keptConnection();
    auto fd = std::move(kept.fd);
    if (fd && kept.socket.native() == socket.native() &&
        detail::BusClock::now() - kept.lastUsed < kKeepUnused) {
        return fd;
    }
    return std::nullopt;
}

}  // namespace

bool detail::keptConnectionOpen(const std::filesystem::path& socket) {
    const KeptConnection& kept = keptConnection();
    return kept.fd && kept.socket.native() == socket.native() && stillOpen(kept.fd.get());
}

namespace {

void keep(const std::filesystem::path& socket, detail::UniqueFd fd) {
    keptConnection() = KeptConnection{socket, std::move(fd), detail::BusClock::now()};
}

// A reply comes within microseconds when the receiver is waiting for work; a thread
// that sleeps at once pays the processor's wake-up on top, several times the round
// trip on an idle machine. So the sender looks for the reply for a short while first.
bool receiveReply(int fd, detail::ReplyBytes& reply) {
    constexpr auto kLookFor = std::chrono::microseconds(100);
    const auto until = detail::BusClock::now() + kLookFor;
    for (;;) {
        const ssize_t got = ::recv(fd, reply.data(), reply.size(), MSG_DONTWAIT);
        if (got > 0) {
            const auto taken = static_cast<std::size_t>(got);
            return detail::readExact(fd, reply.data() + taken, reply.size() - taken);
        }
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return false;
        }
        if (detail::BusClock::now() >= until) {
            return detail::readExact(fd, reply.data(), reply.size());
        }
        detail::letWaitingThreadsRun();
    }
}

// The reply, or nullopt when the connection ended without one.
std::optional<std::int64_t> exchange(int fd, const std::string& request) {
    detail::ReplyBytes reply;
    if (!posix::sendAll(fd, request.data(), request.size()) || !receiveReply(fd, reply)) {
        return std::nullopt;
    }
    return detail::decodeReply(reply).value_or(0);
}

// The result, or nullopt when nobody listens on the socket.
std::optional<std::int64_t> sendThroughSocket(const std::filesystem::path& socket,
                                              const Message& message) {
    const std::string request = detail::encodeRequest(message);
    std::optional<std::int64_t> result;
    auto connection = reusableConnection(socket);
    if (connection) {
        // A receiver that serves one request per connection closes a kept one
        // unanswered; it never read this request, so it goes again on a new one.
        result = exchange(connection->get(), request);
    }
    if (!result) {
        connection = detail::connectSocket(socket);
        if (!connection) {
            return std::nullopt;
        }
        result = exchange(connection->get(), request);
    }
    if (!result) {
        return 0;  // the receiver closed without replying, or died
    }
    keep(socket, std::move(*connection));
    return *result;
}

// The result, or nullopt when nobody listens for the handle in the folder.
std::optional<std::int64_t> sendIn(const std::filesystem::path& folder, Handle handle,
                                   const Message& message) {
    if (auto local = detail::deliverLocally(handle, message)) {
        return local;
    }
    return sendThroughSocket(detail::socketPath(folder, handle), message);
}

}  // namespace

std::int64_t send(Handle handle, const Message& message) {
    if (message.payload.size() > kMaxPayload) {
        return 0;
    }
    if (auto local = detail::deliverLocally(handle, message)) {
        return *local;
    }
    return detail::inCheckedFolder([&](const detail::CheckedFolder& folder) {
               return sendThroughSocket(detail::socketPath(folder.path, handle), message);
           })
        .value_or(0);
}

void broadcastDeviceChange(std::string_view deviceId) {
    const Message message{Kind::DeviceChange, kDeviceArrival, 0,
                          encodeStrings({std::string(deviceId)})};
    // A folder found afresh gets the broadcast only when no window here took it.
    detail::inCheckedFolder([&](const detail::CheckedFolder& folder) {
        bool reached = false;
        for (Handle handle : detail::listHandles(folder.path, detail::kSocketSuffix)) {
            if (detail::isLive(folder.path, handle)) {
                reached = sendIn(folder.path, handle, message).has_value() || reached;
            }
        }
        return reached;
    });
}

}  // namespace lodestack::bus
