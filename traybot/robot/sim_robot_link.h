#pragma once
// The link to a simulated controller: an AF_UNIX stream socket. The host writes each
// block as its 8 raw bytes; the controller answers each chunk as one length byte
// (1 to 64) followed by the chunk's bytes.

#include <filesystem>
#include <memory>

#include "traybot/robot/robot_link.h"

namespace lodestack::traybot {

Result<std::unique_ptr<RobotLink>> openSimRobotLink(const std::filesystem::path& socketPath);

}  // namespace lodestack::traybot
