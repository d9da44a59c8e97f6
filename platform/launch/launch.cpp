// Starting a program detached: posix_spawn (safe in a threaded Qt program, and
// it reports a failed exec as an error) into its own session, with a watcher
// thread that reaps the child and tells the caller how it ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/launch/launch.h"

extern char** environ;

namespace lodestack::launch {

namespace {

// Signals a child must not inherit as ignored or blocked from a GUI or a tool.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD};

class SpawnSetup {
public:
    SpawnSetup() {
        posix_spawnattr_init(&m_attributes);
        posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&m_actions);
        posix_spawnattr_destroy(&m_attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    int prepare(bool hidden) {
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int signal : kDefaultSignals) {
            sigaddset(&defaults, signal);
        }
        int status = posix_spawnattr_setflags(
            &m_attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        status = status ? status : posix_spawnattr_setsigmask(&m_attributes, &none);
        status = status ? status : posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        status = status ? status : redirectToNull(STDIN_FILENO, O_RDONLY);
        if (hidden) {
            status = status ? status : redirectToNull(STDOUT_FILENO, O_WRONLY);
            status = status ? status : redirectToNull(STDERR_FILENO, O_WRONLY);
        }
        return status;
    }

    const posix_spawnattr_t* attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t* actions() const { return &m_actions; }

private:
    int redirectToNull(int fd, int mode) {
        return posix_spawn_file_actions_addopen(&m_actions, fd, "/dev/null", mode, 0);
    }

    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
};

ChildExit waitForExit(pid_t pid) {
    int status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    ChildExit exit{pid, 0, false};
    if (waited < 0) {
        exit.exitCode = -1;  // reaped elsewhere: the status is unknown
    } else if (WIFSIGNALED(status)) {
        exit.signaled = true;
        exit.exitCode = WTERMSIG(status);
    } else {
        exit.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    }
    return exit;
}

void watchChild(pid_t pid, ExitNotice onExit) {
    try {
        std::thread([pid, onExit = std::move(onExit)] {
            const ChildExit exit = waitForExit(pid);
            if (onExit) {
                onExit(exit);
            }
        }).detach();
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "cannot watch process %d: %s\n", static_cast<int>(pid), error.what());
    }
}

}  // namespace

Result<pid_t> launch(const std::filesystem::path& program, std::string_view parameters, bool hidden,
                     ExitNotice onExit) {
    std::vector<std::string> args = splitCommandLine(parameters);
    args.insert(args.begin(), program.string());
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (const int status = setup.prepare(hidden); status != 0) {
        return makeError(
            "cannot prepare to start " + program.string() + ": " + std::strerror(status), status);
    }
    pid_t pid = 0;
    const int status = ::posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                     argv.data(), environ);
    if (status != 0) {
        return makeError("cannot start " + program.string() + ": " + std::strerror(status), status);
    }
    watchChild(pid, std::move(onExit));
    return pid;
}

}  // namespace lodestack::launch
