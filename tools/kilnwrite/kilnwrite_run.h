#pragma once
// One run of the writer: read the disc list, open the recorder, check the disc,
// write it, open the tray when asked, and send the final report. The exit code is
// always 0; the outcome travels in the reports.

#include <array>

#include "tools/common/tool_common.h"

namespace lodestack::kilnwrite {

inline constexpr std::array<tools::OptionSpec, 6> kOptions{{
    {"--caller", true},
    {"--action", true},
    {"--source", true},
    {"--target", true},
    {"--speed", true},
    {"--endtrayopen", true},
}};

int runKilnwrite(const tools::CommandLine& line, tools::Reporter& reporter);

}  // namespace lodestack::kilnwrite
