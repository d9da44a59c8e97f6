#pragma once
// The command thread: every 200 ms it reads, checks, dispatches and answers the
// queued commands front to back, then lets the unit side watch the callers.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "traybot/commands/command_queue.h"
#include "traybot/commands/dispatcher.h"
#include "traybot/ports/window_bus.h"
#include "traybot/reports/report_sink.h"
#include "traybot/units/autoloader_list.h"

namespace lodestack::traybot {

inline constexpr std::chrono::milliseconds kCommandCycle{200};

struct CommandCycleParts {
    CommandQueue& queue;
    CommandDispatcher& dispatcher;
    ReportSink& reports;
    const WindowBus& windows;
    const AutoloaderList& units;
    std::function<void()> closeProgram;  // after an accepted close was answered
};

// One pass over the queue; kept apart from the thread so tests can step it.
class CommandCycle {
public:
    explicit CommandCycle(CommandCycleParts parts) : m_parts(std::move(parts)) {}
    void runOnce();

private:
    // False when the command has left the queue.
    bool readAndCheck(const std::shared_ptr<CommandInfo>& command);
    bool dispatch(const std::shared_ptr<CommandInfo>& command);
    void finishIfDone(const std::shared_ptr<CommandInfo>& command);
    void answerAndDrop(const std::shared_ptr<CommandInfo>& command);

    CommandCycleParts m_parts;
};

class TCmdThread {
public:
    explicit TCmdThread(CommandCycle& cycle);
    ~TCmdThread();
    TCmdThread(const TCmdThread&) = delete;
    TCmdThread& operator=(const TCmdThread&) = delete;

    // Ends the thread after its current pass. Not to be called from the thread itself.
    void stop();

private:
    void run();

    CommandCycle& m_cycle;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace lodestack::traybot
