#include "platform/bus/connections.h"

#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"
#include "platform/posix/io.h"

namespace lodestack::bus::detail {

namespace {

// A flood on one connection cannot hold the thread: the rest waits for the next turn.
constexpr std::size_t kReadBudget = 2 * (kMaxPayload + kRequestHeaderSize);
constexpr std::size_t kReadChunk = 64 * 1024;
// How long one serving call goes on answering a sender's run of messages, and how long
// it looks for the next one before leaving the connection to its watcher.
constexpr auto kBurstSpan = std::chrono::milliseconds(2);
constexpr auto kNextMessageWait = std::chrono::microseconds(100);

// A buffer that once held a large payload is given back once it is empty.
constexpr std::size_t kKeptCapacity = 64 * 1024;

bool peerHasUid(int connection, unsigned uid) {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == uid;
}

std::optional<RequestHeader> headerAt(std::string_view buffer) {
    RequestHeaderBytes bytes;
    std::copy_n(buffer.begin(), bytes.size(), bytes.begin());
    return decodeRequestHeader(bytes);
}

}  // namespace

std::vector<Accepted> ConnectionSet::acceptFrom(int listenFd) {
    std::vector<Accepted> accepted;
    while (!full()) {
        posix::UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            break;  // EAGAIN: nobody else waits
        }
        if (!peerHasUid(fd.get(), m_acceptedUid)) {
            continue;
        }
        const ConnectionId id = m_nextId++;
        accepted.push_back({id, fd.get()});
        m_connections.emplace(
            id, std::make_unique<Connection>(Connection{std::move(fd), {}, BusClock::now()}));
    }
    return accepted;
}

ConnectionSet::ReadOutcome ConnectionSet::readAvailable(Connection& connection) {
    std::array<char, kReadChunk> chunk;
    std::size_t budget = kReadBudget;
    ReadOutcome outcome = ReadOutcome::Idle;
    while (budget > 0) {
        const ssize_t got = ::recv(connection.fd.get(), chunk.data(), chunk.size(), 0);
        if (got > 0) {
            connection.buffer.append(chunk.data(), static_cast<std::size_t>(got));
            connection.lastProgress = BusClock::now();
            outcome = ReadOutcome::Open;
            if (static_cast<std::size_t>(got) < chunk.size()) {
                return outcome;  // drained; more wakes the watcher again
            }
            budget -= std::min(budget, static_cast<std::size_t>(got));
            continue;
        }
        if (got == 0) {
            return ReadOutcome::Ended;
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? outcome : ReadOutcome::Failed;
    }
    return outcome;
}

ConnectionSet::ReadOutcome ConnectionSet::readSoon(Connection& connection) {
    const auto until = BusClock::now() + kNextMessageWait;
    for (;;) {
        const ReadOutcome read = readAvailable(connection);
        if (read != ReadOutcome::Idle || BusClock::now() >= until) {
            return read;
        }
        letWaitingThreadsRun();
    }
}

bool ConnectionSet::answerFrames(Connection& connection, const Handler& handler) {
    std::size_t used = 0;
    while (connection.buffer.size() - used >= kRequestHeaderSize) {
        const auto header = headerAt(std::string_view(connection.buffer).substr(used));
        if (!header) {
            return false;
        }
        const std::size_t frameSize = kRequestHeaderSize + header->payloadLength;
        if (connection.buffer.size() - used < frameSize) {
            break;
        }
        const Message message{
            header->kind, header->wParam, header->tag,
            connection.buffer.substr(used + kRequestHeaderSize, header->payloadLength)};
        used += frameSize;
        connection.busy = true;
        const std::int64_t result = handler ? handler(message) : 0;
        connection.busy = false;
        const auto reply = encodeReply(result);
        if (!posix::sendAll(connection.fd.get(), reply.data(), reply.size())) {
            return false;
        }
        connection.lastProgress = BusClock::now();
    }
    connection.buffer.erase(0, used);
    if (connection.buffer.empty() && connection.buffer.capacity() > kKeptCapacity) {
        std::string().swap(connection.buffer);
    }
    return true;
}

bool ConnectionSet::serve(ConnectionId id, const Handler& handler) {
    const auto found = m_connections.find(id);
    if (found == m_connections.end()) {
        return false;
    }
    // The object stays put while the handler runs, even if others come and go.
    Connection& connection = *found->second;
    if (connection.busy) {
        return true;
    }
    // A sender with a run of messages sends the next as soon as it has the reply: it is
    // taken here while this thread is still awake, not after another wake-up, which on
    // an idle machine costs several times the round trip. The span keeps a window's
    // event loop responsive.
    const auto until = BusClock::now() + kBurstSpan;
    ReadOutcome read = readAvailable(connection);
    for (;;) {
        const bool answered = read != ReadOutcome::Failed && answerFrames(connection, handler);
        if (!answered || read == ReadOutcome::Ended) {
            m_connections.erase(id);
            return false;
        }
        if (read == ReadOutcome::Idle || BusClock::now() >= until) {
            return true;
        }
        read = readSoon(connection);
    }
}

std::vector<ConnectionId> ConnectionSet::closeStalled(BusClock::time_point now) {
    std::vector<ConnectionId> closed;
    for (auto entry = m_connections.begin(); entry != m_connections.end();) {
        const Connection& connection = *entry->second;
        if (!connection.busy && now - connection.lastProgress >= kStallLimit) {
            closed.push_back(entry->first);
            entry = m_connections.erase(entry);
        } else {
            ++entry;
        }
    }
    return closed;
}

std::optional<BusClock::time_point> ConnectionSet::nextDeadline() const {
    std::optional<BusClock::time_point> earliest;
    for (const auto& [id, connection] : m_connections) {
        if (!connection->busy) {
            const auto deadline = connection->lastProgress + kStallLimit;
            earliest = earliest ? std::min(*earliest, deadline) : deadline;
        }
    }
    return earliest;
}

std::vector<Accepted> ConnectionSet::servable() const {
    std::vector<Accepted> ready;
    for (const auto& [id, connection] : m_connections) {
        if (!connection->busy) {
            ready.push_back({id, connection->fd.get()});
        }
    }
    return ready;
}

}  // namespace lodestack::bus::detail
