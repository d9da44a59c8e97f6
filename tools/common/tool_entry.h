#pragma once
// The one way a console tool is entered: its command line is read by the tool's
// option table, a reporter to the "--caller" window is made with the tool's
// sender text, and the tool's run gets both and gives the exit code. A sole
// --help or --version is answered first and nothing else runs.

#include <functional>
#include <span>
#include <string_view>

#include "tools/common/tool_common.h"

namespace lodestack::tools {

using ToolRun = std::function<int(const CommandLine& line, Reporter& reporter)>;

int enterTool(int argc, const char* const* argv, std::string_view sender,
              std::span<const OptionSpec> options, const ToolRun& run);

}  // namespace lodestack::tools
