#pragma once
// Where the answers to commands go.

#include "traybot/commands/command_info.h"

namespace lodestack::traybot {

class ReportSink {
public:
    virtual ~ReportSink() = default;
    // Sends the command's echo and resultText to its caller.
    virtual void report(const CommandInfo& command) = 0;
};

}  // namespace lodestack::traybot
