// Synchronous sending, waiting for the reply as long as the receiver lives (it may
// be showing a dialog); its death ends the wait. A thread keeps its connection to
// the receiver it last sent to, so a run of messages (a planner's reports) costs a
// round trip each, not a connection each.
#include <poll.h>

#include <chrono>

#include "platform/bus/bus.h"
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

std::optional<detail::UniqueFd> reusableConnection(const std::filesystem::path& socket) {
    KeptConnection& kept = keptConnection();
    auto fd = std::move(kept.fd);
    if (fd && kept.socket == socket && detail::BusClock::now() - kept.lastUsed < kKeepUnused &&
        stillOpen(fd.get())) {
        return fd;
    }
    return std::nullopt;
}

}  // namespace

bool detail::keptConnectionOpen(const std::filesystem::path& socket) {
    const KeptConnection& kept = keptConnection();
    return kept.fd && kept.socket == socket && stillOpen(kept.fd.get());
}

namespace {

void keep(const std::filesystem::path& socket, detail::UniqueFd fd) {
    keptConnection() = KeptConnection{socket, std::move(fd), detail::BusClock::now()};
}

// A reply comes within microseconds when the receiver is waiting for work; a thread
// that sleeps at once pays the processor's wake-up on top, several times the round
// trip on an idle machine. So the sender looks for the reply for a short while first.
void awaitReplyBriefly(int fd) {
    constexpr auto kLookFor = std::chrono::microseconds(100);
    const auto until = std::chrono::steady_clock::now() + kLookFor;
    pollfd watched{fd, POLLIN | POLLRDHUP, 0};
    while (::poll(&watched, 1, 0) == 0 && std::chrono::steady_clock::now() < until) {
    }
}

// The reply, or nullopt when the connection ended without one.
std::optional<std::int64_t> exchange(int fd, const std::string& request) {
    detail::ReplyBytes reply;
    if (!posix::sendAll(fd, request.data(), request.size())) {
        return std::nullopt;
    }
    awaitReplyBriefly(fd);
    if (!detail::readExact(fd, reply.data(), reply.size())) {
        return std::nullopt;
    }
    return detail::decodeReply(reply).value_or(0);
}

std::int64_t sendThroughSocket(const std::filesystem::path& socket, const Message& message) {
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
            return 0;
        }
        result = exchange(connection->get(), request);
    }
    if (!result) {
        return 0;  // the receiver closed without replying, or died
    }
    keep(socket, std::move(*connection));
    return *result;
}

}  // namespace

std::int64_t send(Handle handle, const Message& message) {
    if (message.payload.size() > kMaxPayload) {
        return 0;
    }
    if (auto local = detail::deliverLocally(handle, message)) {
        return *local;
    }
    const auto folder = runtimeFolder();
    if (!folder) {
        return 0;
    }
    return sendThroughSocket(detail::socketPath(*folder, handle), message);
}

void broadcastDeviceChange(std::string_view deviceId) {
    const auto folder = runtimeFolder();
    if (!folder) {
        return;
    }
    const Message message{Kind::DeviceChange, kDeviceArrival, 0,
                          encodeStrings({std::string(deviceId)})};
    for (Handle handle : detail::listHandles(*folder, detail::kSocketSuffix)) {
        if (detail::isLive(*folder, handle)) {
            send(handle, message);
        }
    }
}

}  // namespace lodestack::bus
