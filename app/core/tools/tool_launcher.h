#pragma once
// Starting the four tools. A tool is started hidden and never waited for: the
// driver moves on the reports the tool sends. The exit notice is the driver's way
// out of a wait for a tool that ended without its final report.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bus/bus.h"
#include "platform/launch/launch.h"
#include "platform/result.h"

namespace lodestack::corvath {

enum class Tool { Tallyman, Kilnwrite, Unspool, Traybot };

struct ToolInfo {
    Tool tool;
    std::string_view fileName;  // in the program folder
    std::string_view sender;    // the report sender text compared by the drivers
};

inline constexpr std::array<ToolInfo, 4> kTools{{
    {Tool::Tallyman, "tallyman", "Tallyman.exe"},
    {Tool::Kilnwrite, "kilnwrite", "Kilnwrite.exe"},
    {Tool::Unspool, "unspool", "Unspool.exe"},
    {Tool::Traybot, "traybot", ""},
}};

const ToolInfo& toolInfo(Tool tool);

// Quotes one argument so the Windows command-line rules give it back unchanged:
// a double quote or backslash in a window title cannot break the command line.
std::string quoteArgument(std::string_view argument);

// "--caller \"<title>\"": the console tools find the receiving window by its title.
std::string callerParameter(std::string_view windowTitle);

// "TRAYBOT --caller 0x%08X --autoloader %s" followed by the action and its options.
std::string traybotCommand(bus::Handle caller, std::string_view robotId, std::string_view action);

// The command text without its leading "TRAYBOT ", as passed to the tool.
std::string traybotParameters(std::string_view command);

using ToolExit = std::function<void(const launch::ChildExit&)>;

class ToolLauncher {
public:
    virtual ~ToolLauncher() = default;
    // onExit runs on the user-interface thread when the tool has ended.
    virtual Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit = {}) = 0;
};

}  // namespace lodestack::corvath

// Tests that include this header keep finding the fake; new tests include its
// own header.
#include "app/core/tests/support/fake_tool_launcher.h"  // IWYU pragma: export
