#pragma once
// Threads that are joined, never detached: finished ones as new ones start, the
// rest when the owner waits for them or ends. Nothing a thread uses can be
// destroyed under it.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace lodestack::posix {

class JoiningThreadSet {
public:
    JoiningThreadSet() = default;
    ~JoiningThreadSet() { close(); }
    JoiningThreadSet(const JoiningThreadSet&) = delete;
    JoiningThreadSet& operator=(const JoiningThreadSet&) = delete;

    // False once the set is closed: the work is not started.
    bool start(std::function<void()> work);
    // Joins every thread running now, and those they start meanwhile.
    void joinAll();
    // Refuses further starts, then joins everything.
    void close();

private:
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void joinFinished();  // m_lock held

    std::mutex m_lock;
    std::list<Running> m_running;
    bool m_closed = false;
};

}  // namespace lodestack::posix
