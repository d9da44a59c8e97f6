#include "traybot/app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/bus/bus.h"

namespace lodestack::traybot {

namespace {

constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStartPoll = std::chrono::milliseconds(50);

bool forwardIfRunning(const std::string& commandLine) {
    const auto running = bus::findWindow(kWindowTitle);
    if (!running) {
        return false;
    }
    (void)bus::send(*running, bus::copyData({commandLine}, 0));
    return true;
}

}  // namespace

StartLock::~StartLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Result<StartLock> StartLock::tryAcquire() {
    const auto folder = bus::runtimeFolder();
    if (!folder) {
        return folder.error();
    }
    const auto path = *folder / "traybot.lock";
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return makeError("cannot open " + path.string() + ": " + std::strerror(errno), errno);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        return makeError("another instance is starting", error);
    }
    return StartLock(fd);
}

StartDecision decideStart(const std::string& commandLine) {
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (forwardIfRunning(commandLine)) {
            return {StartRole::Forwarded, std::nullopt};
        }
        auto lock = StartLock::tryAcquire();
        if (lock) {
            return {StartRole::Run, std::move(lock.value())};
        }
        if (lock.error().code != EWOULDBLOCK) {
            return {StartRole::GiveUp, std::nullopt};
        }
        std::this_thread::sleep_for(kStartPoll);
    }
    return {StartRole::GiveUp, std::nullopt};
}

}  // namespace lodestack::traybot
