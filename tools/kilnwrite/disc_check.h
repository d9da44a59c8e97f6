#pragma once
// The check of the disc in the recorder before anything is written: its type,
// blank and empty, of the class the job asked for, and the write speed to use.

#include <optional>
#include <string>

#include "tools/kilnwrite/writer_session.h"

namespace lodestack::kilnwrite {

inline constexpr int kMaxDiscTypeQueries = 10;

enum class CheckResult {
    Passed,
    Failed,        // the failure word follows from the disc state
    FailedSystem,  // the drive never answered the same disc type twice
};

CheckResult checkDisc(WriterSession& session);

// The error word of a failed check: "No disc", "Not blank", "Disc type" or "System".
std::string checkFailureWord(const DiscState& disc, media::DiscClass selected);

}  // namespace lodestack::kilnwrite
