/*
 * Runs each job on a thread of its own and keeps the thread until it is joined. Starting a job
 * first joins and drops the finished ones; stop refuses new jobs and joins every job still held.
 */
#include "traybot/actions/worker_ports.h"

#include <algorithm>

namespace lodestack::traybot {

ThreadLauncher::~ThreadLauncher() {
    stop();
}

void ThreadLauncher::stop() {
    m_stopping = true;
    std::lock_guard guard(m_lock);
    for (Job& job : m_jobs) {
        job.thread.join();
    }
    m_jobs.clear();
}

void ThreadLauncher::start(std::function<void()> job) {
    std::lock_guard guard(m_lock);
    if (m_stopping) {
        return;
    }
    reapFinished();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    m_jobs.push_back(Job{std::thread([job = std::move(job), finished] {
                             job();
                             *finished = true;
                         }),
                         finished});
}

void ThreadLauncher::reapFinished() {
    // partition moves unfinished jobs to the front, so the finished ones form the tail that is
    // joined and erased.
    auto firstDone =
        std::partition(m_jobs.begin(), m_jobs.end(), [](const Job& job) { return !*job.finished; });
    for (auto job = firstDone; job != m_jobs.end(); ++job) {
        job->thread.join();
    }
    m_jobs.erase(firstDone, m_jobs.end());
}

}  // namespace lodestack::traybot
