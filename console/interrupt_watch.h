#pragma once
// Ctrl-C (SIGINT, and SIGTERM alike) as an event of the Qt event loop: the signal
// handler only writes to a pipe; the handler runs on the loop's thread, also inside
// a prompt's nested loop. The first signal asks the job to end as its end button
// does; the second ends the program at once.

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace lodestack::console {

class InterruptWatch {
public:
    // count: 1 for the first signal, 2 for the second, ...
    explicit InterruptWatch(std::function<void(int count)> onInterrupt);
    ~InterruptWatch();
    InterruptWatch(const InterruptWatch&) = delete;
    InterruptWatch& operator=(const InterruptWatch&) = delete;

private:
    void drain();

    std::function<void(int)> m_onInterrupt;
    int m_count = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}  // namespace lodestack::console
