#pragma once
// Descriptor and socket helpers shared by the sender, the lookups and the endpoint.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"

namespace lodestack::bus::detail {

using posix::UniqueFd;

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

// Called between two looks for a peer's bytes: on a busy machine the thread waiting
// for this processor is often that very peer, which a plain spin would keep waiting
// for the rest of its turn. Costs one cheap system call when nobody waits.
void letWaitingThreadsRun();

// False on end of file, error or a receive timeout; signals interrupting the call
// are retried. (Writing: posix::sendAll.)
bool readExact(int fd, void* data, std::size_t size);

}  // namespace lodestack::bus::detail
