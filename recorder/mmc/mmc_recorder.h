#pragma once
// The recorder interface on a real drive through libburn. Device ids are /dev/srN;
// "stdio:<path>" names libburn's pseudo-drive on a file (tests, image files).

#include <memory>
#include <string_view>

#include "recorder/recorder.h"

namespace lodestack::recorder::mmc {

// libburn is started once per process and finished at its end.
Result<void> startMmc(RecorderLog& log);
void finishMmc();

Result<std::unique_ptr<Recorder>> openMmcRecorder(std::string_view deviceId,
                                                  ProgressCallback progress, RecorderLog& log);

}  // namespace lodestack::recorder::mmc
