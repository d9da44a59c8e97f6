/*
 * Implements RobotLink over an AF_UNIX stream socket to a simulated controller. write sends the 8
 * block bytes whole. read waits up to 100 ms for a chunk's length byte and gives an empty read
 * when none comes; it then waits for the chunk body with the longer body wait, so a chunk cut
 * short is an error rather than an empty read. receive does the poll-and-recv loop for both steps
 * and retries calls interrupted by a signal. openSimRobotLink connects the socket and moves its
 * descriptor into the link, which owns it from then on.
 */
#include "traybot/robot/sim_robot_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"

namespace lodestack::traybot {

namespace {

constexpr int kEmptyReadMs = 100;
// A chunk whose length byte arrived is sent whole; waiting longer for its bytes
// means the controller broke off.
constexpr int kChunkBodyMs = 2000;

Error linkError(const std::string& what, int code) {
    return makeError("simulated robot link: " + what + ": " + std::strerror(code), code);
}

class SimRobotLink final : public RobotLink {
public:
    explicit SimRobotLink(posix::UniqueFd fd) : m_fd(std::move(fd)) {}

    Result<void> write(const CommandBytes& block) override {
        if (!posix::sendAll(m_fd.get(), block.data(), block.size())) {
            return linkError("cannot write the command block", errno);
        }
        return {};
    }

    Result<std::string> read() override {
        std::string length(1, '\0');
        auto got = receive(length, kEmptyReadMs);
        if (!got) {
            return got.error();
        }
        // Here not even the length byte came within kEmptyReadMs, which counts as an empty read,
        // not an error.
        if (!*got) {
            return std::string();
        }
        const auto size = static_cast<unsigned char>(length[0]);
        // The chunk must be 1 to 64 bytes as RobotLink promises; a zero length would also yield an
        // empty string, which callers could not tell from an empty read.
        if (size == 0 || size > kMaxChunkSize) {
            return makeError("simulated robot link: chunk length " + std::to_string(size) +
                             " is outside 1 to 64");
        }
        std::string chunk(size, '\0');
        got = receive(chunk, kChunkBodyMs);
        if (!got) {
            return got.error();
        }
        // This means a length byte arrived but no body byte followed it within kChunkBodyMs.
        if (!*got) {
            return makeError("simulated robot link: a reply chunk broke off");
        }
        return chunk;
    }

private:
    // Fills `buffer` whole; false when nothing at all arrived within the wait.
    Result<bool> receive(std::string& buffer, int waitMs) {
        // Each poll waits up to waitMs afresh, so the limit holds for each gap between arrivals,
        // not for the whole buffer. A timeout before any byte gives false, and a timeout after
        // some bytes is a broken chunk.
        std::size_t filled = 0;
        while (filled < buffer.size()) {
            pollfd ready{m_fd.get(), POLLIN, 0};
            const int polled = ::poll(&ready, 1, waitMs);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled < 0) {
                return linkError("cannot wait for the reply", errno);
            }
            if (polled == 0) {
                if (filled == 0) {
                    return false;
                }
                return makeError("simulated robot link: a reply chunk broke off");
            }
            const ssize_t n = ::recv(m_fd.get(), buffer.data() + filled, buffer.size() - filled, 0);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n < 0) {
                return linkError("cannot read the reply", errno);
            }
            // recv returning 0 means the peer shut its end of the stream; this is reported with
            // EPIPE as the code.
            if (n == 0) {
                return makeError("simulated robot link: the controller closed the link", EPIPE);
            }
            filled += static_cast<std::size_t>(n);
        }
        return true;
    }

    posix::UniqueFd m_fd;
};

}  // namespace

Result<std::unique_ptr<RobotLink>> openSimRobotLink(const std::filesystem::path& socketPath) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socketPath.string();
    // sun_path must hold the path plus its terminating zero, so the longest accepted path is
    // sizeof sun_path - 1 bytes.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return makeError("simulated robot link: socket path " + path + " is empty or longer than " +
                             std::to_string(sizeof address.sun_path - 1) + " bytes",
                         ENAMETOOLONG);
    }
    // The copy includes the terminating zero, since path.size() + 1 bytes are copied.
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // SOCK_CLOEXEC keeps the descriptor from passing into programs this process starts with exec.
    posix::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) {
        return linkError("cannot make a socket", errno);
    }
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // errno is saved before the message is built, because the string operations may change it.
        const int code = errno;
        return makeError(
            "simulated robot link: cannot connect to " + path + ": " + std::strerror(code), code);
    }
    return std::unique_ptr<RobotLink>(std::make_unique<SimRobotLink>(std::move(fd)));
}

}  // namespace lodestack::traybot
