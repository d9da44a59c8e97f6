#pragma once
// The initialise sequence of an autoloader: "use", "initial" and "release" sent to
// traybot one after the other, each when the one before was answered "DONE" with
// its exact command as echo; any result with "ERROR" ends the sequence there.

#include <array>
#include <functional>
#include <string>

#include "app/core/tools/report_router.h"
#include "app/core/tools/tool_launcher.h"

namespace lodestack::corvath {

class InitialSequence {
public:
    // onEnded runs when the sequence ends, however it ends.
    InitialSequence(ToolLauncher& launcher, std::function<void()> onEnded);

    // Starts with "use"; the caller is the handle of the window that takes the reports.
    void start(bus::Handle caller, const std::string& robotId);
    bool running() const { return m_position < m_commands.size(); }
    // The command whose answer is awaited, for routing the reports by echo.
    const AutoloaderCommands& awaited() const { return m_awaited; }

    void onReport(const AutoloaderReport& report);

private:
    void sendCurrent();
    void end();

    ToolLauncher& m_launcher;
    std::function<void()> m_onEnded;
    std::array<std::string, 3> m_commands;
    std::size_t m_position = m_commands.size();
    AutoloaderCommands m_awaited;
};

}  // namespace lodestack::corvath
