/*
 * Each task gets a thread, recorded in m_running with a shared done flag. start joins those
 * already done. joinAll takes the list out and joins it until none remain. close sets m_closed
 * first, so no start gets in after the last join.
 */
#include "platform/posix/thread_set.h"

namespace lodestack::posix {

bool JoiningThreadSet::start(std::function<void()> work) {
    std::lock_guard guard(m_lock);
    if (m_closed) {
        return false;
    }
    joinFinished();
    // Shared with the thread, which sets it after work returns, so joinFinished's join only waits
    // for the thread to exit.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([work = std::move(work), done] {
        work();
        *done = true;
    });
    m_running.push_back(Running{std::move(thread), std::move(done)});
    return true;
}

void JoiningThreadSet::joinAll() {
    // Repeats until a swap finds the list empty, which picks up threads started by the ones just
    // joined.
    for (;;) {
        std::list<Running> running;
        {
            std::lock_guard guard(m_lock);
            if (m_running.empty()) {
                return;
            }
            running.swap(m_running);
        }
        // Joined outside the lock: a running thread may start another meanwhile.
        for (Running& entry : running) {
            entry.thread.join();
        }
    }
}

void JoiningThreadSet::close() {
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    joinAll();
}

void JoiningThreadSet::joinFinished() {
    for (auto entry = m_running.begin(); entry != m_running.end();) {
        if (*entry->done) {
            entry->thread.join();
            entry = m_running.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace lodestack::posix
