#include "app/core/tools/tool_launcher.h"

#include <cstdio>

namespace lodestack::corvath {

namespace {
constexpr std::string_view kTraybotPrefix = "TRAYBOT ";
}

const ToolInfo& toolInfo(Tool tool) {
    return kTools[static_cast<std::size_t>(tool)];
}

std::string quoteArgument(std::string_view argument) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');  // before the closing quote
    quoted += '"';
    return quoted;
}

std::string callerParameter(std::string_view windowTitle) {
    return "--caller " + quoteArgument(windowTitle);
}

std::string traybotCommand(bus::Handle caller, std::string_view robotId, std::string_view action) {
    char handle[16];
    std::snprintf(handle, sizeof handle, "0x%08X", caller);
    std::string command = "TRAYBOT --caller ";
    command += handle;
    command += " --autoloader ";
    command += robotId;
    if (!action.empty()) {
        command += ' ';
        command += action;
    }
    return command;
}

std::string traybotParameters(std::string_view command) {
    return std::string(command.starts_with(kTraybotPrefix) ? command.substr(kTraybotPrefix.size())
                                                           : command);
}

Result<void> FakeToolLauncher::start(Tool tool, std::string_view parameters, ToolExit onExit) {
    if (!m_failure.empty()) {
        return makeError(std::exchange(m_failure, {}));
    }
    m_calls.push_back({tool, std::string(parameters), std::move(onExit)});
    return {};
}

void FakeToolLauncher::endCall(std::size_t index, int exitCode) {
    const auto& call = m_calls.at(index);
    if (call.onExit) {
        call.onExit(launch::ChildExit{0, exitCode, false});
    }
}

}  // namespace lodestack::corvath
