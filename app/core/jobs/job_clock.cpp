/*
 * Two clocks for the job drivers. QtJobClock runs single-shot QTimers parented to one private
 * QObject, so destroying the clock destroys any timer still pending. ManualJobClock keeps due
 * times in a map and runs them only inside advance(). Both hand out ids from a counter starting at
 * 1, which leaves 0 free to mean "no timer".
 */
#include "app/core/jobs/job_clock.h"

#include <QObject>
#include <QTimer>

namespace lodestack::corvath {

QtJobClock::QtJobClock() : m_context(std::make_unique<QObject>()) {}

QtJobClock::~QtJobClock() = default;

JobClock::TimerId QtJobClock::after(std::chrono::milliseconds delay, std::function<void()> action) {
    const TimerId id = m_next++;
    auto* timer = new QTimer(m_context.get());
    timer->setSingleShot(true);
    // The id is erased before the action runs, so the action can call cancel() or after() without
    // touching this timer. deleteLater is used because the timer is still emitting.
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, action = std::move(action)] {
        m_timers.erase(id);
        timer->deleteLater();
        action();
    });
    m_timers[id] = timer;
    timer->start(delay);
    return id;
}

void QtJobClock::cancel(TimerId id) {
    if (auto found = m_timers.find(id); found != m_timers.end()) {
        found->second->stop();
        found->second->deleteLater();
        m_timers.erase(found);
    }
}

JobClock::TimerId ManualJobClock::after(std::chrono::milliseconds delay,
                                        std::function<void()> action) {
    const TimerId id = m_next++;
    m_pending[id] = Pending{m_now + delay, std::move(action)};
    return id;
}

void ManualJobClock::advance(std::chrono::milliseconds step) {
    const TimePoint end = m_now + step;
    for (;;) {
        // The earliest due timer; an action may add or cancel timers.
        auto next = m_pending.end();
        for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
            if (it->second.due <= end &&
                (next == m_pending.end() || it->second.due < next->second.due)) {
                next = it;
            }
        }
        if (next == m_pending.end()) {
            break;
        }
        // max stops time going backwards for a timer whose due time is already past. Example: at
        // now T, timers due T+2s and T+5s with advance(5s) run at T+2s, then T+5s, and end at
        // T+5s.
        m_now = std::max(m_now, next->second.due);
        // The action is moved out and erased before the call, so an action that cancels or adds
        // timers cannot invalidate it. A timer it adds that falls due by the end runs in this same
        // advance.
        auto action = std::move(next->second.action);
        m_pending.erase(next);
        action();
    }
    m_now = end;
}

}  // namespace lodestack::corvath
