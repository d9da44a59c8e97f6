#pragma once
// The open connections of one endpoint. Each keeps its own buffer and is read
// without blocking, so a sender that stalls mid-frame holds up nobody; the frames
// of one connection are answered in order until its sender closes it.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::bus::detail {

using ConnectionId = std::uint64_t;
using BusClock = std::chrono::steady_clock;

// A sender that stops mid-frame, or leaves its connection unused, is dropped
// after this long.
inline constexpr auto kStallLimit = std::chrono::seconds(5);
// Beyond this many, new connections wait in the listen backlog.
inline constexpr std::size_t kMaxConnections = 256;

struct Accepted {
    ConnectionId id;
    int fd;
};

class ConnectionSet {
public:
    explicit ConnectionSet(unsigned acceptedUid) : m_acceptedUid(acceptedUid) {}
    void setAcceptedUid(unsigned uid) { m_acceptedUid = uid; }

    // Takes every waiting connection of the (non-blocking) listening socket;
    // peers of another uid are closed at once.
    std::vector<Accepted> acceptFrom(int listenFd);
    // Reads what has arrived and answers each whole frame with the handler's
    // result. False when the connection has ended (and is forgotten): the sender
    // closed it, sent a malformed frame or stopped taking replies. A connection
    // whose handler is still running (a nested event loop) is left alone.
    bool serve(ConnectionId id, const Handler& handler);
    // Closes the connections stalled or unused for kStallLimit; returns them.
    std::vector<ConnectionId> closeStalled(BusClock::time_point now);

    // The earliest moment closeStalled has something to do.
    std::optional<BusClock::time_point> nextDeadline() const;
    // The connections that may be served now, with their descriptors.
    std::vector<Accepted> servable() const;
    bool full() const { return m_connections.size() >= kMaxConnections; }
    bool empty() const { return m_connections.empty(); }

private:
    struct Connection {
        posix::UniqueFd fd;
        std::string buffer;  // bytes of frames not yet answered
        BusClock::time_point lastProgress;
        bool busy = false;  // its handler is running
    };
    // Open: bytes came in; Idle: none had arrived.
    enum class ReadOutcome { Open, Idle, Ended, Failed };
    static ReadOutcome readAvailable(Connection& connection);
    // Looks for the sender's next bytes for a short while.
    static ReadOutcome readSoon(Connection& connection);
    // Answers the whole frames at the front of the buffer; false on a bad frame.
    static bool answerFrames(Connection& connection, const Handler& handler);

    std::map<ConnectionId, std::unique_ptr<Connection>> m_connections;
    ConnectionId m_nextId = 1;
    unsigned m_acceptedUid;
};

}  // namespace lodestack::bus::detail
