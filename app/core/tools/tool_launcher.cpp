/*
 * Looks up a tool's entry and builds the texts the tools are started with: a quoted caller title,
 * and traybot commands with and without their leading word.
 */
#include "app/core/tools/tool_launcher.h"

#include <cstdio>

namespace lodestack::corvath {

namespace {
constexpr std::string_view kTraybotPrefix = "TRAYBOT ";
}

const ToolInfo& toolInfo(Tool tool) {
    // Indexing by the enum's value relies on kTools listing the tools in the enum's order.
    return kTools[static_cast<std::size_t>(tool)];
}

std::string quoteArgument(std::string_view argument) {
    return launch::quoteArgument(argument);
}

std::string callerParameter(std::string_view windowTitle) {
    return "--caller " + quoteArgument(windowTitle);
}

std::string traybotCommand(bus::Handle caller, std::string_view robotId, std::string_view action) {
    char handle[16];
    // Eight upper-case hex digits after "0x": 255 gives "0x000000FF", ten characters plus the
    // terminator within the 16-byte buffer.
    std::snprintf(handle, sizeof handle, "0x%08X", caller);
    std::string command = "TRAYBOT --caller ";
    command += handle;
    command += " --autoloader ";
    command += robotId;
    // An empty action adds no trailing space.
    if (!action.empty()) {
        command += ' ';
        command += action;
    }
    return command;
}

std::string traybotParameters(std::string_view command) {
    // The prefix match is case-sensitive and includes the space; any other text is passed on
    // whole.
    return std::string(command.starts_with(kTraybotPrefix) ? command.substr(kTraybotPrefix.size())
                                                           : command);
}

}  // namespace lodestack::corvath
