#pragma once
// The planner's entry: command line, input checks, the decision whether a plan can
// be made, the plan itself and the final report.

#include <array>

#include "tools/common/tool_common.h"

namespace lodestack::tallyman {

inline constexpr std::array<tools::OptionSpec, 3> kOptions = {{
    {"--caller", true},
    {"--target", true},
    {"--source", true},
}};

// Exit codes other than the number of disc lists written.
inline constexpr int kExitNoPlan = 0;
inline constexpr int kExitUnplaceable = -1;  // a file larger than a disc that may not be split
inline constexpr int kExitStopped = -2;      // a split or a disc list could not be written

// The exit code: the number of disc lists written, or one of the above.
int runTallyman(const tools::CommandLine& commandLine, tools::Reporter& reporter);

}  // namespace lodestack::tallyman
