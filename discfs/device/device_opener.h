#pragma once
// Opening a drive by its device id: "/dev/srN" (or any absolute path: a block device
// or an image file) reads it directly; "sim:<name>" reads the disc image of the
// virtual drive <data folder>/Drives/<name>/ with the faults the drive declares.

#include <filesystem>
#include <memory>
#include <string_view>

#include "discfs/device/block_device.h"

namespace lodestack::discfs {

inline constexpr std::string_view kSimDevicePrefix = "sim:";

// The folder of a virtual drive, or an error when the name could leave the Drives folder.
Result<std::filesystem::path> simDriveFolder(std::string_view deviceId);

// The device as it is, without timed reads (openDisc adds them).
Result<std::shared_ptr<BlockDevice>> openDevice(std::string_view deviceId);

}  // namespace lodestack::discfs
