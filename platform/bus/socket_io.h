#pragma once
// Descriptor and socket helpers shared by the sender, the lookups and the endpoint.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/result.h"

namespace lodestack::bus::detail {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// A socket path longer than sun_path is reached through /proc/self/fd/<folder>,
// so a deep runtime folder still works; the folder descriptor lives as long as
// the address.
class SocketAddress {
public:
    static Result<SocketAddress> forPath(const std::filesystem::path& path);
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&m_address); }
    socklen_t size() const { return sizeof(m_address); }

private:
    sockaddr_un m_address{};
    UniqueFd m_folderFd;
};

enum class ProbeOutcome { Alive, Stale, Unreachable };

// Connects without blocking: a full backlog still counts as alive; a socket file
// without a listener (or no file at all) is stale.
ProbeOutcome probeSocket(const std::filesystem::path& path);

// A blocking connection for one request; nullopt when nobody listens.
std::optional<UniqueFd> connectSocket(const std::filesystem::path& path);

// Both return false on end of file, error or a receive/send timeout; signals
// interrupting the call are retried and SIGPIPE is never raised.
bool readExact(int fd, void* data, std::size_t size);
bool writeAll(int fd, const void* data, std::size_t size);

}  // namespace lodestack::bus::detail
