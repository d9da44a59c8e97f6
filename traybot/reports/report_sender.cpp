/*
 * Builds the report message once and sends it to the command's caller, retrying while the caller
 * answers 0.
 */
#include "traybot/reports/report_sender.h"

#include "traybot/commands/receipt.h"
#include "traybot/reports/caller_lookup.h"

namespace lodestack::traybot {

bus::Message autoloaderReport(const CommandInfo& command) {
    const std::string echo = std::string(kProgramWord) + " " + command.commandText;
    return bus::copyData({echo, command.resultText}, command.copyDataTag);
}

void ReportSender::report(const CommandInfo& command) {
    if (command.callerText.empty()) {
        return;
    }
    const bus::Message message = autoloaderReport(command);
    // The caller is looked up again on every try; a nonzero answer or a caller that cannot be
    // found ends the loop, and five tries give at most four 200 ms pauses.
    for (int attempt = 1; attempt <= kReportTries; ++attempt) {
        const auto caller = resolveCaller(command.callerText, m_windows);
        if (!caller || m_windows.send(*caller, message) != 0) {
            return;
        }
        if (attempt < kReportTries) {
            m_clock.sleepFor(kReportPause);
        }
    }
}

}  // namespace lodestack::traybot
