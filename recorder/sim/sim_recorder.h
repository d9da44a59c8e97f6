#pragma once
// The recorder interface on a virtual drive: every query reads drive.ini afresh
// (simdrive or the robot simulator may have changed the tray meanwhile), writing
// fills disc.img, verification reads disc.img back.

#include <memory>
#include <string>

#include "recorder/recorder.h"
#include "recorder/sim/virtual_drive.h"

namespace lodestack::recorder::sim {

Result<std::unique_ptr<Recorder>> openSimRecorder(std::string_view deviceId,
                                                  ProgressCallback progress, RecorderLog& log);

}  // namespace lodestack::recorder::sim
