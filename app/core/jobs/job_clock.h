#pragma once
// Time for the job drivers: the wall clock and one-shot timers. The drivers never
// sleep or create timers of their own, so a test moves time by hand and waits for
// nothing.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QObject;
class QTimer;

namespace lodestack::corvath {

class JobClock {
public:
    using TimePoint = std::chrono::system_clock::time_point;
    using TimerId = std::uint64_t;

    virtual ~JobClock() = default;
    virtual TimePoint now() const = 0;
    // Runs action once after delay, on the driver's thread; cancel() before it runs
    // drops it. Ids are never reused.
    virtual TimerId after(std::chrono::milliseconds delay, std::function<void()> action) = 0;
    virtual void cancel(TimerId id) = 0;
};

// Single-shot timers of the Qt event loop.
class QtJobClock : public JobClock {
public:
    QtJobClock();
    ~QtJobClock() override;

    TimePoint now() const override { return std::chrono::system_clock::now(); }
    TimerId after(std::chrono::milliseconds delay, std::function<void()> action) override;
    void cancel(TimerId id) override;

private:
    std::unique_ptr<QObject> m_context;  // owns the pending timers
    std::map<TimerId, QTimer*> m_timers;
    TimerId m_next = 1;
};

// Time that moves only when a test says so.
class ManualJobClock : public JobClock {
public:
    explicit ManualJobClock(TimePoint start = TimePoint{std::chrono::hours(24 * 365 * 50)})
        : m_now(start) {}

    TimePoint now() const override { return m_now; }
    TimerId after(std::chrono::milliseconds delay, std::function<void()> action) override;
    void cancel(TimerId id) override { m_pending.erase(id); }

    // Moves time on, running every timer that falls due, in the order they fall due.
    void advance(std::chrono::milliseconds step);
    std::size_t pendingTimers() const { return m_pending.size(); }

private:
    struct Pending {
        TimePoint due;
        std::function<void()> action;
    };
    TimePoint m_now;
    std::map<TimerId, Pending> m_pending;
    TimerId m_next = 1;
};

}  // namespace lodestack::corvath
