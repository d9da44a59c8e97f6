/*
 * Starts the real programs for the process tests. It creates a simrobot unit named "unit" through
 * the simrobot command runner and starts it as its own process. It then launches traybot from the
 * folder named by LODESTACK_PROGRAM_DIR and polls the bus for the traybot window. The status file
 * reader takes the file for the robot ID from the report folder and gives empty text when reading
 * fails.
 */
#include "traybot/tests/running_traybot.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/fs/file_io.h"
#include "platform/launch/launch.h"
#include "sim/simrobot/simrobot_commands.h"
#include "sim/simrobot/unit_process.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot::testing {

namespace {

std::optional<bus::Handle> waitForTraybotWindow() {
    // Up to 400 tries 50 ms apart, so about 20 seconds pass before nullopt is returned.
    for (int tries = 0; tries < 400; ++tries) {
        if (auto window = bus::findWindow("TRAYBOT:")) {
            return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

}  // namespace

std::optional<bus::Handle> startTraybotWithUnit(std::string_view robotId,
                                                const std::vector<std::string>& createOptions) {
    std::vector<std::string> create{"create", "unit",       "--product",
                                    "0x0923", "--robot-id", std::string(robotId)};
    create.insert(create.end(), createOptions.begin(), createOptions.end());
    // Both output streams of the runner go into one discarded buffer; only the exit code decides
    // success.
    std::ostringstream ignored;
    if (simrobot::run(create, ignored, ignored) != simrobot::kExitOk ||
        !simrobot::startUnit("unit")) {
        return std::nullopt;
    }
    const auto program = std::filesystem::path(std::getenv("LODESTACK_PROGRAM_DIR")) / "traybot";
    // Traybot is only launched once the unit was created and started; either failure returns
    // nullopt before launch.
    if (!launch::launch(program, "", true)) {
        return std::nullopt;
    }
    return waitForTraybotWindow();
}

std::string statusFileText(std::string_view robotId) {
    auto bytes = fs::readFileBytes(statusFilePath(reportFolder(), robotId));
    return bytes ? *bytes : std::string();
}

}  // namespace lodestack::traybot::testing
