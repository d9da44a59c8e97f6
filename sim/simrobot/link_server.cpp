/*
 * Runs the controller end of the simulated link. serveUnit binds a Unix stream socket at the
 * unit's link path, then polls the listener and at most one host connection, waking every 200 ms
 * so a set stop flag is seen. Bytes from the host gather in a Session until a whole 8-byte block
 * is there. Each block is answered by loading the unit under its UnitLock, running a fresh
 * Controller on it and saving it back, and the reply chunks go out length-prefixed. A new
 * connection replaces the current host and drops any partial block the old host left.
 */
#include "sim/simrobot/link_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "sim/simrobot/controller.h"
#include "sim/simrobot/drive_bay.h"
#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

namespace {

// Largest chunk body. It must fit in the single length byte of a frame, so longer chunks are cut
// to this size.
constexpr std::size_t kMaxChunk = 64;
// Poll timeout, which bounds how long a set stop flag goes unnoticed while the link is idle.
constexpr int kPollMs = 200;

Error socketError(const std::string& what, const std::string& path) {
    // errno is copied first because building the message below can overwrite it.
    const int code = errno;
    return makeError(what + " " + path + ": " + std::strerror(code), code);
}

Result<posix::UniqueFd> listenOn(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path also needs room for the terminating NUL, so a path exactly its size is refused as
    // well.
    if (path.size() >= sizeof address.sun_path) {
        return makeError("the link socket path " + path + " is longer than " +
                         std::to_string(sizeof address.sun_path - 1) +
                         " bytes; use a shorter data folder (LODESTACK_HOME)");
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ::unlink(path.c_str());
    posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return socketError("cannot make the link socket", path);
    }
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd.get(), 4) != 0) {
        return socketError("cannot listen on", path);
    }
    return fd;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs one block against the stored state; a state that cannot be read gets no answer.
std::vector<std::string> answerBlock(const std::string& unit, const Block& block) {
    // The lock is held across load, answer and save, so a control command run meanwhile cannot
    // interleave with this block's change.
    UnitLock lock(unit);
    auto state = loadUnit(unit);
    if (!state) {
        return {};
    }
    const DriveBay bay(unit, state->drives);
    // A fresh Controller per block works on the state just loaded, so it sees changes made between
    // blocks by control commands.
    Controller controller(*state, bay, nowMs());
    auto chunks = controller.answer(block);
    (void)saveUnit(unit, *state);  // a lost save shows as a stale state, never as a hang
    return chunks;
}

// The link is the user's own: a peer of another user is not served.
bool sameUser(int fd) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // If getsockopt fails, the peer counts as foreign and the connection is dropped.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// One reply chunk as it travels on the link: its length byte, then its bytes.
std::string frameChunk(const std::string& chunk) {
    // Example: a 70-byte chunk goes out as the length byte 64 followed by its first 64 bytes; an
    // empty chunk yields no frame at all.
    const std::string body = chunk.substr(0, kMaxChunk);
    if (body.empty()) {
        return {};
    }
    return std::string(1, static_cast<char>(body.size())) + body;
}

class Session {
public:
    explicit Session(std::string unit) : m_unit(std::move(unit)) {}

    // False when the host went away.
    bool onReadable(int fd) {
        char buffer[256];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // An interrupted recv keeps the connection. Zero (the peer closed) or any other error ends
        // it.
        if (n < 0 && errno == EINTR) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        m_pending.append(buffer, static_cast<std::size_t>(n));
        // One read may bring several blocks, and a block may be split across reads. Whole blocks
        // are answered in order and the remainder waits for more bytes; for example, 20 bytes are
        // answered as two blocks and leave 4 pending.
        while (m_pending.size() >= 8) {
            Block block{};
            std::memcpy(block.data(), m_pending.data(), block.size());
            m_pending.erase(0, block.size());
            std::string frames;
            for (const auto& chunk : answerBlock(m_unit, block)) {
                frames += frameChunk(chunk);
            }
            // All frames of one block go out in one send. A failed send drops the host.
            if (!posix::sendAll(fd, frames.data(), frames.size())) {
                return false;
            }
        }
        return true;
    }
    void restart() { m_pending.clear(); }

private:
    std::string m_unit;
    std::string m_pending;
};

}  // namespace

Result<void> serveUnit(const std::string& unit, const std::atomic<bool>& stop) {
    const std::string path = linkSocket(unit).string();
    auto listening = listenOn(path);
    if (!listening) {
        return listening.error();
    }
    const posix::UniqueFd listener = std::move(*listening);
    posix::UniqueFd host;
    Session session(unit);
    while (!stop) {
        // With no host its fd is -1, and only the listener's entry is passed to poll.
        pollfd watched[2] = {{listener.get(), POLLIN, 0}, {host.get(), POLLIN, 0}};
        const int ready = ::poll(watched, host.get() >= 0 ? 2 : 1, kPollMs);
        if (ready < 0 && errno != EINTR) {
            return socketError("cannot wait on", path);
        }
        // A timeout or EINTR just loops back to recheck the stop flag.
        if (ready <= 0) {
            continue;
        }
        if (watched[0].revents & POLLIN) {
            // Accepting closes any previous host. A failed accept leaves no host at all.
            host.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (host.get() >= 0 && !sameUser(host.get())) {
                host.reset();
            }
            // Pending bytes came from the old host and would misalign the new host's blocks.
            session.restart();
        } else if (host.get() >= 0 && watched[1].revents != 0 && !session.onReadable(host.get())) {
            host.reset();
        }
    }
    ::unlink(path.c_str());
    return {};
}

}  // namespace lodestack::simrobot
