#pragma once
// Processes seen from outside, through /proc: which ones a program started, and
// whether they still run.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace lodestack::test_support {

// The processes whose parent is `parent` now.
std::vector<pid_t> childrenOf(pid_t parent);

// The program's name as the kernel keeps it (at most 15 characters); empty when
// the process is gone.
std::string programName(pid_t pid);

// Whether the process exists and has not ended (a zombie has ended).
bool isRunning(pid_t pid);

// Whether every one of them ended within `limit`.
bool allEndWithin(const std::vector<pid_t>& pids, std::chrono::milliseconds limit);

}  // namespace lodestack::test_support
