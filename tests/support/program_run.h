#pragma once
// Runs a built program of the program folder ($LODESTACK_PROGRAM_DIR) and waits
// for it, keeping what it wrote to standard output.

#include <string>
#include <vector>

namespace lodestack::test_support {

struct ProgramRun {
    int exitCode = -1;  // 0..255 as the shell sees it; -1 when a signal ended it
    std::string console;
};

ProgramRun runProgram(const std::string& name, const std::vector<std::string>& arguments);

}  // namespace lodestack::test_support
