#pragma once
// The real launcher: starts the tool's program in the program folder, hidden and
// detached; the exit notice is handed to the user-interface thread. tallyman,
// kilnwrite and unspool are bound to this process (they end with it); traybot,
// the shared autoloader service, is not.

#include <filesystem>

#include "app/core/tools/tool_launcher.h"

namespace lodestack::corvath {

class ProcessToolLauncher : public ToolLauncher {
public:
    explicit ProcessToolLauncher(std::filesystem::path programFolder);
    Result<void> start(Tool tool, std::string_view parameters, ToolExit onExit = {}) override;

private:
    std::filesystem::path m_programFolder;
};

}  // namespace lodestack::corvath
