/*
 * Runs one simulated unit in the foreground, and starts and stops such runs as background
 * processes, with the unit folder's run.pid file as the shared record of which process serves the
 * unit. runUnit writes that file, turns SIGTERM and SIGINT into the g_stop flag, serves the link
 * on a second thread, publishes the hub files once the link socket exists, and removes the hub
 * files and the pid file when serving ends. startUnit launches "simrobot run <unit>" and polls
 * until that child is recorded and plugged in. stopUnit sends SIGTERM and polls until the recorded
 * process is no longer a run of the unit.
 */
#include "sim/simrobot/unit_process.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/launch/launch.h"
#include "sim/simrobot/hub_file.h"
#include "sim/simrobot/link_server.h"
#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

namespace {

// waitFor polls every 20 ms for at most 10 s, so a condition is checked about 500 times before the
// wait gives up.
constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr auto kWaitStep = std::chrono::milliseconds(20);

// Shared by the signal handler, the serving thread (serveUnit receives it) and runUnit; atomic so
// the handler's write is seen by the other threads.
std::atomic<bool> g_stop = false;

void onSignal(int) {
    g_stop = true;
}

std::filesystem::path pidFile(const std::string& unit) {
    return unitFolder(unit) / "run.pid";
}

// Only a simrobot run of this very unit counts: a stale pid file may name any process.
bool isRunOf(int pid, const std::string& unit) {
    auto cmdline = fs::readFileBytes("/proc/" + std::to_string(pid) + "/cmdline");
    if (!cmdline) {
        return false;
    }
    const std::string expected = std::string("run") + '\0' + unit + '\0';
    return cmdline->find("simrobot") != std::string::npos && cmdline->ends_with(expected);
}

template <class Done>
bool waitFor(Done done) {
    // The deadline is fixed once; done is tested before each sleep, so a condition that already
    // holds returns true at once without sleeping.
    const auto limit = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(kWaitStep);
    }
    return true;
}

}  // namespace

int runningPid(const std::string& unit) {
    auto text = fs::readFileBytes(pidFile(unit));
    if (!text) {
        return 0;
    }
    // atoi gives 0 for text that is not a number, and 0 or a negative pid counts as not running.
    const int pid = std::atoi(text->c_str());
    return pid > 0 && isRunOf(pid, unit) ? pid : 0;
}

Result<void> runUnit(const std::string& unit) {
    auto state = loadUnit(unit);
    if (!state) {
        return state.error();
    }
    // A pid file that names this very process does not block it; any other live run of the unit
    // does.
    if (const int other = runningPid(unit); other != 0 && other != ::getpid()) {
        return makeError("unit " + unit + " already runs (pid " + std::to_string(other) + ")");
    }
    if (auto written = fs::writeFileAtomically(pidFile(unit), std::to_string(::getpid()));
        !written) {
        return written;
    }
    // The handlers are installed only after the pid file is written; the zeroed sigaction sets no
    // flags.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);

    // The link listens before the hubs appear, so whoever sees the unit can reach it.
    Result<void> served;
    // served is written by the thread and read only after join, so the lambda's reference capture
    // of the local is valid.
    std::thread server([&] { served = serveUnit(unit, g_stop); });
    const bool listening =
        waitFor([&] { return std::filesystem::exists(linkSocket(unit)) || g_stop.load(); });
    Result<void> published = listening ? writeHubFiles(unit, *state) : Result<void>();
    // A failed publish sets g_stop so the serving thread ends and join can return.
    if (!published) {
        g_stop = true;
    }
    server.join();
    // The order is join, then unplug, then drop the pid file; the removal error lands in ec and is
    // ignored.
    removeHubFiles(unit);
    std::error_code ec;
    std::filesystem::remove(pidFile(unit), ec);
    // A publishing error is returned in place of the serving result.
    if (!published) {
        return published;
    }
    return served;
}

Result<int> startUnit(const std::string& unit) {
    auto state = loadUnit(unit);
    if (!state) {
        return state.error();
    }
    if (const int pid = runningPid(unit); pid != 0) {
        return makeError("unit " + unit + " already runs (pid " + std::to_string(pid) + ")");
    }
    // The exit notice may come long after this call returns.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto child = launch::launch(fs::programFolder() / "simrobot", "run " + unit, true,
                                [ended](const launch::ChildExit&) { *ended = true; });
    if (!child) {
        return child.error();
    }
    const bool up = waitFor([&] {
        // The child counts as up once the pid file names it and its hub file exists; its exit ends
        // the wait early.
        return *ended || (runningPid(unit) == *child && std::filesystem::exists(hubFilePath(unit)));
    });
    // ended is tested again because the child may have exited after a moment in which it looked
    // up.
    if (!up || *ended) {
        return makeError("unit " + unit + " did not start (simrobot run " + unit +
                         " shows why when run in the foreground)");
    }
    return static_cast<int>(*child);
}

Result<void> stopUnit(const std::string& unit) {
    const int pid = runningPid(unit);
    if (pid == 0) {
        return makeError("unit " + unit + " does not run");
    }
    // errno is passed along so the error carries the reason kill failed.
    if (::kill(pid, SIGTERM) != 0) {
        return makeError("cannot stop unit " + unit + " (pid " + std::to_string(pid) + ")", errno);
    }
    // The wait uses isRunOf and not the pid file, so it ends once the process is gone or its pid
    // belongs to something that is not this unit's run.
    if (!waitFor([&] { return !isRunOf(pid, unit); })) {
        return makeError("unit " + unit + " (pid " + std::to_string(pid) + ") did not stop");
    }
    return {};
}

}  // namespace lodestack::simrobot
