// Starting a program detached: fork and exec on a watcher thread of its own, which
// then reaps the child and tells the caller how it ended. The kernel sends the
// parent-death signal when the thread that forked ends, not the process, so the
// fork happens on the watcher: it lives exactly as long as the child.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/launch/launch.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace lodestack::launch {

namespace {

// Signals a child must not inherit as ignored or blocked from a GUI or a tool.
constexpr int kDefaultSignals[] = {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD};

// SIGKILL rather than SIGTERM: kilnwrite has libburn ignore nearly every signal so
// that no stray one cuts a write short, and a tool whose front end is gone can
// report to no one.
constexpr int kParentDeathSignal = SIGKILL;

// The exit status of a child whose parent died before it could be bound to it.
constexpr int kParentGone = 126;
constexpr int kExecFailed = 127;

// The process groups that end with us: pid of each bound child not yet reaped.
// A pid leaves the set before it is reaped, so a group killed from the set can
// never be a stranger's that got the number again.
class BoundChildren {
public:
    void add(pid_t pid) {
        std::lock_guard lock(m_mutex);
        m_pids.insert(pid);
    }
    void remove(pid_t pid) {
        std::lock_guard lock(m_mutex);
        m_pids.erase(pid);
    }
    void endAll() {
        std::lock_guard lock(m_mutex);
        for (const pid_t pid : m_pids) {
            ::kill(-pid, SIGKILL);  // the child leads its own session and group
        }
    }

private:
    std::mutex m_mutex;
    std::set<pid_t> m_pids;
};

BoundChildren& boundChildren() {
    static BoundChildren children;
    return children;
}

// The watcher threads of bound children, kept joinable: a thread still tearing
// itself down while the process exits corrupts the allocator, so the program's end
// joins them (settleBoundChildren). Finished ones are joined as new ones come.
class BoundWatchers {
public:
    struct Watcher {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void add(Watcher watcher) {
        std::vector<Watcher> finished;
        {
            std::lock_guard lock(m_mutex);
            std::erase_if(m_watchers, [&](Watcher& w) {
                if (!*w.done) {
                    return false;
                }
                finished.push_back(std::move(w));
                return true;
            });
            m_watchers.push_back(std::move(watcher));
        }
        for (auto& w : finished) {
            w.thread.join();
        }
    }
    std::vector<Watcher> take() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_watchers, {});
    }

private:
    std::mutex m_mutex;
    std::vector<Watcher> m_watchers;
};

BoundWatchers& boundWatchers() {
    static auto* watchers = new BoundWatchers;  // threads may outlive static destructors
    return *watchers;
}

// What the child runs, all made before the fork: after it, in a process with
// threads, only async-signal-safe calls are allowed.
struct ChildPlan {
    std::filesystem::path program;
    std::vector<std::string> args;
    bool hidden = false;
    Lifetime lifetime = Lifetime::Detached;
    pid_t parent = 0;
};

bool redirectToNull(int fd, int mode) {
    const int null = ::open("/dev/null", mode);
    if (null < 0) {
        return false;
    }
    const bool moved = ::dup2(null, fd) >= 0;
    ::close(null);
    return moved;
}

// In the child after fork. A failure goes to the parent as errno on errorPipe.
[[noreturn]] void execChild(const ChildPlan& plan, char* const* argv, int errorPipe) {
    if (plan.lifetime == Lifetime::Bound) {
        if (::prctl(PR_SET_PDEATHSIG, kParentDeathSignal) != 0) {
            const int code = errno;
            [[maybe_unused]] const auto sent = ::write(errorPipe, &code, sizeof code);
            ::_exit(kExecFailed);
        }
        // The parent may have died before the signal was asked for: nobody sends it then.
        if (::getppid() != plan.parent) {
            ::_exit(kParentGone);
        }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (const int signal : kDefaultSignals) {
        ::sigaction(signal, &defaultAction, nullptr);
    }
    ::setsid();
    bool ready = redirectToNull(STDIN_FILENO, O_RDONLY);
    if (plan.hidden) {
        ready = ready && redirectToNull(STDOUT_FILENO, O_WRONLY) &&
                redirectToNull(STDERR_FILENO, O_WRONLY);
    }
    if (ready) {
        ::execve(plan.program.c_str(), argv, environ);
    }
    const int code = errno;
    [[maybe_unused]] const auto sent = ::write(errorPipe, &code, sizeof code);
    ::_exit(kExecFailed);
}

ChildExit waitForExit(pid_t pid) {
    // Waited for without reaping first: the pid stays ours until it left the set.
    siginfo_t info{};
    int waited;
    do {
        waited = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    } while (waited < 0 && errno == EINTR);
    boundChildren().remove(pid);
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped < 0 && errno == EINTR);
    ChildExit exit{pid, 0, false};
    if (reaped < 0) {
        exit.exitCode = -1;  // reaped elsewhere: the status is unknown
    } else if (WIFSIGNALED(status)) {
        exit.signaled = true;
        exit.exitCode = WTERMSIG(status);
    } else {
        exit.exitCode = static_cast<signed char>(WEXITSTATUS(status));
    }
    return exit;
}

// The errno the child sent before it gave up; 0 once exec closed the pipe.
int execError(int readEnd) {
    int code = 0;
    ssize_t got;
    do {
        got = ::read(readEnd, &code, sizeof code);
    } while (got < 0 && errno == EINTR);
    return got == sizeof code ? code : 0;
}

Result<pid_t> startChild(ChildPlan& plan) {
    std::vector<char*> argv;
    for (auto& arg : plan.args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return makeError(
            "cannot prepare to start " + plan.program.string() + ": " + std::strerror(errno),
            errno);
    }
    posix::UniqueFd readEnd(fds[0]);
    posix::UniqueFd writeEnd(fds[1]);
    const pid_t pid = ::fork();
    if (pid == 0) {
        execChild(plan, argv.data(), writeEnd.get());
    }
    if (pid < 0) {
        const int code = errno;
        return makeError("cannot start " + plan.program.string() + ": " + std::strerror(code),
                         code);
    }
    writeEnd.reset();
    if (const int code = execError(readEnd.get()); code != 0) {
        int ignored = 0;
        ::waitpid(pid, &ignored, 0);
        return makeError("cannot start " + plan.program.string() + ": " + std::strerror(code),
                         code);
    }
    if (plan.lifetime == Lifetime::Bound) {
        boundChildren().add(pid);
    }
    return pid;
}

}  // namespace

Result<pid_t> launch(const std::filesystem::path& program, std::string_view parameters, bool hidden,
                     ExitNotice onExit, Lifetime lifetime) {
    ChildPlan plan{program, splitCommandLine(parameters), hidden, lifetime, ::getpid()};
    plan.args.insert(plan.args.begin(), program.string());
    std::promise<Result<pid_t>> started;
    std::future<Result<pid_t>> result = started.get_future();
    const bool bound = lifetime == Lifetime::Bound;
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        // The thread owns the promise: it is gone only after its last use.
        std::thread watcher([plan = std::move(plan), started = std::move(started),
                             onExit = std::move(onExit), done]() mutable {
            Result<pid_t> pid = startChild(plan);
            const pid_t child = pid ? *pid : 0;
            started.set_value(std::move(pid));
            if (child != 0) {
                const ChildExit exit = waitForExit(child);
                if (onExit) {
                    onExit(exit);
                }
            }
            *done = true;
        });
        if (bound) {
            boundWatchers().add({std::move(watcher), std::move(done)});
        } else {
            watcher.detach();
        }
    } catch (const std::system_error& error) {
        return makeError("cannot start " + program.string() + ": " + error.what());
    }
    return result.get();
}

void endBoundChildren() {
    boundChildren().endAll();
}

void settleBoundChildren(std::chrono::milliseconds grace) {
    auto watchers = boundWatchers().take();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    const auto allDone = [&] {
        return std::all_of(watchers.begin(), watchers.end(),
                           [](const auto& w) { return w.done->load(); });
    };
    while (!allDone() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!allDone()) {
        endBoundChildren();
    }
    for (auto& watcher : watchers) {
        watcher.thread.join();
    }
}

}  // namespace lodestack::launch
