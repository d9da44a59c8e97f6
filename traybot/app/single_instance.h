#pragma once
// One running instance per user: a later start hands its command line to the
// window titled "TRAYBOT:" and ends. The start lock closes the gap between two
// starts that both find no window yet.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"

namespace lodestack::traybot {

inline constexpr std::string_view kWindowTitle = "TRAYBOT:";

// Held by the running instance for its whole life; released when it ends.
class StartLock {
public:
    StartLock(StartLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    StartLock& operator=(StartLock&&) = delete;
    ~StartLock();

    // Fails with code EWOULDBLOCK while another instance holds it.
    static Result<StartLock> tryAcquire();

private:
    explicit StartLock(int fd) : m_fd(fd) {}
    int m_fd;
};

enum class StartRole { Forwarded, Run, GiveUp };

struct StartDecision {
    StartRole role = StartRole::GiveUp;
    std::optional<StartLock> lock;  // held when role is Run
};

// Forwards the command line (tag 0, the answer ignored) when an instance runs;
// otherwise takes the start lock so that this process runs. While another start
// holds the lock without showing a window yet, waits for either.
StartDecision decideStart(const std::string& commandLine);

}  // namespace lodestack::traybot
