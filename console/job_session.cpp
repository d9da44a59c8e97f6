/*
 * Sets up and runs one console job. open builds the job window first and then the session, whose
 * constructor wires the console JobUi to the context's output, texts and error policy, routes
 * Ctrl-C through InterruptWatch and, on a terminal, watches standard input for Enter. run queues
 * the start function on the session's own event loop and blocks in exec until finish quits it. The
 * first interrupt asks the UI to end the job; any later one kills the bound tools, runs the hard
 * stop and exits at once with status 130.
 */
#include "console/job_session.h"

#include <unistd.h>

#include <QTimer>
#include <cstdio>
#include <iostream>

#include "app/core/log/log_writer.h"
#include "platform/bus/bus.h"
#include "platform/launch/launch.h"

namespace lodestack::console {

namespace {

// The window title searched for to tell whether traybot is running already.
constexpr std::string_view kTraybotTitle = "TRAYBOT:";

}  // namespace

DeviceLookup ConsoleContext::deviceLookup() const {
    // The lookup gets the drives, the data folder's Report folder and a traybot starter, which
    // returns false when a traybot window exists already (nothing started), else whether the
    // launch succeeded, logging the launch error when it did not.
    return {drives, dataFolder / "Report", [this] {
                if (bus::findWindow(kTraybotTitle)) {
                    return false;
                }
                auto started = launcher.start(corvath::Tool::Traybot, "");
                if (!started) {
                    corvath::WriteLog("traybot cannot be started: %s",
                                      started.error().message.c_str());
                }
                return started.ok();
            }};
}

// A window that cannot be opened gives an error and no session; the constructor is private, hence
// new rather than make_unique.
Result<std::unique_ptr<JobSession>> JobSession::open(ConsoleContext& context,
                                                     std::string_view purpose) {
    auto window = ConsoleWindow::open(purpose);
    if (!window) {
        return makeError("the job window cannot be opened: " + window.error().message);
    }
    return std::unique_ptr<JobSession>(new JobSession(context, std::move(*window)));
}

JobSession::JobSession(ConsoleContext& context, std::unique_ptr<ConsoleWindow> window)
    : m_context(context),
      m_window(std::move(window)),
      m_ui(
          context.output, [&context](std::string_view key) { return context.text(key); },
          context.common.onError),
      m_interrupts([this](int count) { interrupted(count); }) {
    // Only a terminal's input is watched; with input from a pipe or a file, Enter never continues
    // a prompt.
    if (context.interactive) {
        m_input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(m_input.get(), &QSocketNotifier::activated, [this] { readInputLine(); });
    }
}

JobSession::~JobSession() = default;

void JobSession::run(std::function<void()> start) {
    // A zero timer makes start run inside the loop after exec has begun, so a finish() called from
    // start quits a running loop and run returns.
    QTimer::singleShot(0, &m_loop, std::move(start));
    m_loop.exec();
}

void JobSession::interrupted(int count) {
    // Set on every interrupt, so exitStatus gives 130 to a job that then does not succeed.
    m_interrupted = true;
    // Only the first signal ends the job gently; counts 2 and above take the immediate path below.
    if (count == 1) {
        m_context.output.notice("Ending the job (Ctrl-C again ends at once)");
        m_ui.interrupt();
        return;
    }
    // First the tools: a writer must not go on filling a disc or an image nobody
    // will record, nor a restore put files where the job no longer looks.
    launch::endBoundChildren();
    m_context.output.notice("Ended at once");
    if (m_hardStop) {
        m_hardStop();
    }
    std::cout.flush();
    // _Exit skips destructors and atexit handlers, which is why cout is flushed by hand just
    // before.
    std::_Exit(kExitInterrupted);
}

void JobSession::readInputLine() {
    char buffer[256];
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // A read of 0 (end of input) or an error disables the notifier; left enabled it would fire
    // again at once on every pass of the loop.
    if (got <= 0) {
        m_input->setEnabled(false);  // end of input: nothing more to wait for here
        return;
    }
    // Whatever the line holds, any input continues the waiting prompt; up to 256 bytes are
    // consumed per read.
    m_ui.continuePrompt();
}

}  // namespace lodestack::console
