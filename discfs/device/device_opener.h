#pragma once
// Opening a drive by its device id: "/dev/srN" (or any absolute path: a block device
// or an image file) reads it directly; "sim:<name>" reads the disc image of the
// virtual drive <data folder>/Drives/<name>/ with the faults the drive declares.

#include <memory>
#include <string_view>

#include "discfs/device/block_device.h"

namespace lodestack::discfs {

// The device as it is, without timed reads (openDisc adds them).
Result<std::shared_ptr<BlockDevice>> openDevice(std::string_view deviceId);

}  // namespace lodestack::discfs
