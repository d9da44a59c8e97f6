#pragma once
// Starting programs in place of ShellExecuteW: the parameter text is split by the
// Windows command-line rules, the child runs detached (own session and process
// group, stdin from /dev/null), the caller does not wait but is told when the
// child ends. A child bound to us ends with this process.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::launch {

// Double quotes group, a backslash before a double quote escapes it, 2n backslashes
// before a quote give n, other backslashes are literal.
std::vector<std::string> splitCommandLine(std::string_view parameters);

// Quotes one argument so that splitCommandLine gives it back unchanged: a double
// quote or backslash in it cannot break the command line.
std::string quoteArgument(std::string_view argument);

// Joins argv with single spaces, quoting (as above) an argument that is empty or
// holds a blank (how traybot rebuilds the command line it was given).
std::string joinCommandLine(const std::vector<std::string>& args);

struct ChildExit {
    pid_t pid = 0;
    int exitCode = 0;  // the low 8 bits as a signed char: -1 arrives as -1
    bool signaled = false;
};
// Called on a watcher thread; Qt callers post it to their own thread.
using ExitNotice = std::function<void(const ChildExit&)>;

enum class Lifetime {
    Detached,  // lives on after we end: a service (traybot), a program of its own
    // Gets SIGKILL when this process ends, however it ends (a job's tool); a child
    // that outlived its front end would go on writing where nobody expects it.
    Bound,
};

// hidden: standard output and error go to /dev/null instead of ours.
Result<pid_t> launch(const std::filesystem::path& program, std::string_view parameters, bool hidden,
                     ExitNotice onExit = {}, Lifetime lifetime = Lifetime::Detached);

// Kills the process group of every bound child still running (a front end that
// ends at once, or closes during a job): what a tool started goes with it.
void endBoundChildren();

// Before the program ends: waits up to `grace` for the bound children to end (a
// tool's last report comes just before it exits), kills those still running, and
// joins their watcher threads, so that none is still running while the process exits.
void settleBoundChildren(std::chrono::milliseconds grace);

}  // namespace lodestack::launch
