/*
 * Decides at startup whether this process runs or hands over to one already running. It alternates
 * between looking up the running window by title and trying the start lock in the runtime folder,
 * every 50 ms for up to 10 seconds. A found window is checked before the lock, so it wins over it.
 * A lock error other than "held elsewhere" gives up at once.
 */
#include "platform/bus/single_instance.h"

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

namespace lodestack::bus {

namespace {

constexpr auto kStartWait = std::chrono::seconds(10);
constexpr auto kStartPoll = std::chrono::milliseconds(50);

}  // namespace

Result<StartLock> StartLock::tryAcquire(std::string_view name) {
    const auto folder = runtimeFolder();
    if (!folder) {
        return folder.error();
    }
    auto lock = posix::FileLock::acquire(*folder / (std::string(name) + ".lock"),
                                         posix::FileLock::Wait::Never);
    if (!lock) {
        // The message is rewritten but code EWOULDBLOCK is kept, since decideStart tests it to
        // keep waiting.
        if (lock.error().code == EWOULDBLOCK) {
            return makeError("another instance is starting", EWOULDBLOCK);
        }
        return lock.error();
    }
    return StartLock(std::move(*lock));
}

StartDecision decideStart(const InstanceKey& key, const std::function<void(Handle)>& handOver) {
    const auto deadline = std::chrono::steady_clock::now() + kStartWait;
    while (std::chrono::steady_clock::now() < deadline) {
        // The window is looked for before each lock attempt, so a start that waits sees the other
        // instance's window as soon as it appears.
        if (const auto running = findWindow(key.windowTitle)) {
            handOver(*running);
            return {StartRole::HandedOver, std::nullopt};
        }
        auto lock = StartLock::tryAcquire(key.lockName);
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

void bringToFront(Handle running) {
    (void)send(running, Message{Kind::SysCommand, kScRestore, 0, {}});
}

}  // namespace lodestack::bus
