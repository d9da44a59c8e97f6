#pragma once
// What an archive and a restore run share on the console: the job window, the
// console JobUi, Ctrl-C, Enter on a terminal, the settings and the event loop the
// job runs in until it ends.

#include <QEventLoop>
#include <QSocketNotifier>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "app/core/jobs/job_clock.h"
#include "app/core/language/language.h"
#include "app/core/settings/settings.h"
#include "app/core/tools/tool_launcher.h"
#include "console/console_arguments.h"
#include "console/console_job_ui.h"
#include "console/console_output.h"
#include "console/console_window.h"
#include "console/device_lookup.h"
#include "console/interrupt_watch.h"
#include "platform/drives/drive_ops.h"

namespace lodestack::console {

// Exit statuses.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitInterrupted = 130;  // as a shell reports a program ended by Ctrl-C

struct ConsoleContext {
    std::filesystem::path programFolder;
    std::filesystem::path dataFolder;
    const corvath::Language& language;
    const corvath::SettingsFile& settings;
    corvath::ToolLauncher& launcher;
    drives::DriveOps& drives;
    ConsoleOutput& output;
    CommonOptions common;
    bool interactive = false;  // standard input is a terminal: Enter continues a prompt

    std::string text(std::string_view key) const { return language.text(key); }
    DeviceLookup deviceLookup() const;
};

class JobSession {
public:
    // purpose: part of the window's title ("archive", "restore").
    static Result<std::unique_ptr<JobSession>> open(ConsoleContext& context,
                                                    std::string_view purpose);
    ~JobSession();

    ConsoleJobUi& ui() { return m_ui; }
    ConsoleWindow& window() { return *m_window; }
    corvath::JobClock& clock() { return m_clock; }

    // The second Ctrl-C: the job's tools are killed, this runs, and the program
    // ends at once.
    void setHardStop(std::function<void()> hardStop) { m_hardStop = std::move(hardStop); }
    // Runs start on the event loop and returns once finish() was called.
    void run(std::function<void()> start);
    void finish() { m_loop.quit(); }
    // A job that did not succeed after Ctrl-C ends as interrupted; one that still
    // succeeded (Ctrl-C at the prompt for one more disc) is done.
    int exitStatus(bool succeeded) const {
        return succeeded ? kExitDone : m_interrupted ? kExitInterrupted : kExitFailed;
    }

private:
    JobSession(ConsoleContext& context, std::unique_ptr<ConsoleWindow> window);
    void interrupted(int count);
    void readInputLine();

    ConsoleContext& m_context;
    std::unique_ptr<ConsoleWindow> m_window;
    ConsoleJobUi m_ui;
    corvath::QtJobClock m_clock;
    InterruptWatch m_interrupts;
    std::unique_ptr<QSocketNotifier> m_input;
    std::function<void()> m_hardStop;
    bool m_interrupted = false;
    QEventLoop m_loop;
};

}  // namespace lodestack::console
