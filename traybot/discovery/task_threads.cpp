/*
 * Runs each task on its own std::thread, paired with a shared flag the thread sets once the task
 * returns. Whenever a task starts, finished entries are joined and dropped, and waitAll joins
 * whatever is left.
 */
#include "traybot/discovery/task_threads.h"

namespace lodestack::traybot {

void TaskThreads::run(std::function<void()> task) {
    joinFinished();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([task = std::move(task), done] {
        task();
        *done = true;
    });
    std::lock_guard guard(m_lock);
    m_running.push_back(Running{std::move(thread), std::move(done)});
}

void TaskThreads::waitAll() {
    std::list<Running> running;
    {
        std::lock_guard guard(m_lock);
        // The list is swapped out under the lock so the joins run without holding it.
        running.swap(m_running);
    }
    for (Running& entry : running) {
        entry.thread.join();
    }
}

void TaskThreads::joinFinished() {
    std::lock_guard guard(m_lock);
    for (auto entry = m_running.begin(); entry != m_running.end();) {
        if (*entry->done) {
            entry->thread.join();
            entry = m_running.erase(entry);
        } else {
            ++entry;
        }
    }
}

}  // namespace lodestack::traybot
