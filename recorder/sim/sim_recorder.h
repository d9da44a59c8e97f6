#pragma once
// The recorder interface on a virtual drive: every query reads drive.ini afresh
// (simdrive or the robot simulator may have changed the tray meanwhile), writing
// fills disc.img, verification reads disc.img back.

#include <memory>
#include <string>

#include "platform/virtual/virtual_drive.h"
#include "recorder/recorder.h"

namespace lodestack::recorder::sim {

Result<std::unique_ptr<Recorder>> openSimRecorder(std::string_view deviceId,
                                                  ProgressCallback progress, RecorderLog& log);

}  // namespace lodestack::recorder::sim
