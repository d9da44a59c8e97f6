#pragma once
// One running instance per user of a program that owns a window: a later start
// finds the window by its title and hands over to it (forwards its command line,
// brings it to the front) and ends. The start lock closes the gap between two
// starts that both find no window yet: the running instance holds it for life.

#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/bus/bus.h"
#include "platform/posix/file_lock.h"
#include "platform/result.h"

namespace lodestack::bus {

class StartLock {
public:
    // "<runtime folder>/<name>.lock"; fails with code EWOULDBLOCK while another
    // process holds it.
    static Result<StartLock> tryAcquire(std::string_view name);

private:
    explicit StartLock(posix::FileLock lock) : m_lock(std::move(lock)) {}
    posix::FileLock m_lock;
};

enum class StartRole { HandedOver, Run, GiveUp };

struct StartDecision {
    StartRole role = StartRole::GiveUp;
    std::optional<StartLock> lock;  // held when role is Run; keep it while running
};

struct InstanceKey {
    std::string_view windowTitle;  // the running instance's window
    std::string_view lockName;     // its start lock
};

// Hands over to the running instance when its window exists; otherwise takes the
// start lock so that this process runs. While another start holds the lock
// without showing its window yet, waits for either (up to 10 s, then gives up).
StartDecision decideStart(const InstanceKey& key, const std::function<void(Handle)>& handOver);

// The hand-over of a program without commands: the running window comes forward.
void bringToFront(Handle running);

}  // namespace lodestack::bus
