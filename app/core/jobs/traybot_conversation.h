#pragma once
// One command at a time to the autoloader tool, and what becomes of it. A command
// is started through the ToolLauncher with the driver window's handle as caller;
// its reports come back through the window's routing (echo equal to the command)
// and are handed to receive(). The conversation keeps the waits the drivers must
// not hang in:
//   "OK"                          the command was taken; nothing else to do
//   "BUSY", "FULL", "PRINTING"    the unit cannot act now: the same command again
//                                 after 5 s, for as long as it lasts
//   "offline", no "OK" in 30 s,   the tool is missing, hung or the unit is gone:
//   no final status within 10 min an autoloader failure
//   after "OK", the tool did not
//   start
//   anything else                 the command's final status, for the driver

#include <chrono>
#include <string>
#include <string_view>

#include "app/core/jobs/job_clock.h"
#include "app/core/tools/report_router.h"
#include "app/core/tools/tool_launcher.h"

namespace lodestack::corvath {

inline constexpr std::chrono::milliseconds kTraybotResendDelay{5000};
inline constexpr std::chrono::milliseconds kTraybotAnswerLimit{30000};
// From "OK" to the final status: a move takes seconds and the longest action a few
// minutes (a busy, full or printing unit answers so and is asked again), so a tool
// silent for ten minutes is hung.
inline constexpr std::chrono::milliseconds kTraybotFinalLimit{600000};

class TraybotListener {
public:
    virtual ~TraybotListener() = default;
    // The final status of the awaited command (DONE, NODISC, TRAYDISC, ERROR ...).
    virtual void traybotStatus(const AutoloaderReport& report) = 0;
    // The unit answered BUSY, FULL or PRINTING; told once per run of the same
    // status, the command is sent again by itself.
    virtual void traybotWaiting(const std::string& status) = 0;
    // The command cannot be carried out: "offline", no answer, no tool.
    virtual void traybotFailed(const std::string& reason) = 0;
};

enum class TraybotCommandKind { Primary, Secondary };

class TraybotConversation {
public:
    // commands: the window's record of what was sent, by which it routes reports.
    TraybotConversation(ToolLauncher& launcher, JobClock& clock, AutoloaderCommands& commands,
                        TraybotListener& listener);
    ~TraybotConversation();

    // The window that receives the reports and the autoloader's robot ID.
    void setAutoloader(bus::Handle caller, std::string robotId);

    // action: "--action load --from IN1 --to CD1". Stores the full command text as
    // the primary or secondary command and starts the tool.
    void send(TraybotCommandKind kind, std::string_view action);

    // An autoloader report routed to this window (its echo is the awaited command).
    void receive(const AutoloaderReport& report);

    // True while the command waits to be sent again after BUSY, FULL or PRINTING.
    bool waitingToResend() const { return m_resendTimer != 0; }
    // Forgets the command in flight: no resend, no answer limit.
    void stop();

private:
    void start();
    void fail(std::string reason);
    void cancelTimers();

    ToolLauncher& m_launcher;
    JobClock& m_clock;
    AutoloaderCommands& m_commands;
    TraybotListener& m_listener;
    bus::Handle m_caller = 0;
    std::string m_robotId;
    std::string m_lastWait;  // the wait status already told, empty when none
    JobClock::TimerId m_answerTimer = 0;
    JobClock::TimerId m_resendTimer = 0;
};

}  // namespace lodestack::corvath
