#pragma once
// drive.ini of a virtual drive: reading it into a DriveState and writing one whole.

#include <filesystem>
#include <string>

#include "platform/result.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::simdev {

Result<DriveState> readDriveIni(const std::filesystem::path& file);
std::string formatDriveIni(const DriveState& state);

}  // namespace lodestack::simdev
