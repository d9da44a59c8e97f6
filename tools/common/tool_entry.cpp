#include "tools/common/tool_entry.h"

#include <string>

namespace lodestack::tools {

int enterTool(int argc, const char* const* argv, std::string_view sender,
              std::span<const OptionSpec> options, const ToolRun& run) {
    const CommandLine line = CommandLine::parse(argc, argv, options);
    Reporter reporter(std::string(sender), line.value("--caller"));
    return run(line, reporter);
}

}  // namespace lodestack::tools
