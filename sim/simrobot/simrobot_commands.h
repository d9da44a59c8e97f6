#pragma once
// simrobot's commands. run() takes the words after the program name and returns the
// exit status: 0 done, 1 the unit refused (message on err), 2 bad arguments.

#include <ostream>
#include <string>
#include <vector>

namespace lodestack::simrobot {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

int run(const std::vector<std::string>& words, std::ostream& out, std::ostream& err);

}  // namespace lodestack::simrobot
