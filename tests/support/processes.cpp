/*
 * Reads process state from Linux /proc. readStat parses /proc/<pid>/stat for the state letter and
 * parent pid, and the public functions build on it. childrenOf scans every numeric /proc entry for
 * the matching parent. isRunning treats a missing entry and the zombie and dead states as ended.
 * allEndWithin polls isRunning every 10 ms until all have ended or the deadline passes.
 */
#include "tests/support/processes.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace lodestack::test_support {

namespace {

struct ProcessStat {
    char state = '?';
    pid_t parent = 0;
};

// /proc/<pid>/stat: "pid (name) state ppid ..."; the name may hold blanks and
// parentheses, so the fields are read after its last ')'.
std::optional<ProcessStat> readStat(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return std::nullopt;
    }
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos) {
        return std::nullopt;
    }
    // For "42 (a) b) S 1 ...", the last ')' leaves " S 1 ...", giving state 'S' and parent 1; >>
    // skips the leading blank.
    std::istringstream fields(line.substr(nameEnd + 1));
    ProcessStat stat;
    if (!(fields >> stat.state >> stat.parent)) {
        return std::nullopt;
    }
    return stat;
}

}  // namespace

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code ec;
    // The error_code form stops the loop on a failed open or step and returns what was gathered,
    // instead of throwing.
    for (auto it = std::filesystem::directory_iterator("/proc", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        pid_t pid = 0;
        // Entries such as "self" or "12abc" are skipped: the number must span the whole name.
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || end != name.data() + name.size()) {
            continue;
        }
        // A process that ends between listing and reading has no stat and is left out.
        const auto stat = readStat(pid);
        if (stat && stat->parent == parent) {
            children.push_back(pid);
        }
    }
    return children;
}

std::string programName(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    // getline drops the newline the kernel puts after the name.
    std::getline(file, name);
    return name;
}

bool isRunning(pid_t pid) {
    const auto stat = readStat(pid);
    return stat && stat->state != 'Z' && stat->state != 'X';
}

bool allEndWithin(const std::vector<pid_t>& pids, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // An empty list returns true at once. A process still running after the deadline gives false
    // on the next round.
    while (std::any_of(pids.begin(), pids.end(), isRunning)) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace lodestack::test_support
