#pragma once
// The autoloader report: a copy-data message of two texts, the echo "TRAYBOT "
// followed by the command text, and the result, tagged with the command's tag.

#include <string>

#include "traybot/ports/clock.h"
#include "traybot/ports/window_bus.h"
#include "traybot/reports/report_sink.h"

namespace lodestack::traybot {

inline constexpr int kReportTries = 5;
inline constexpr std::chrono::milliseconds kReportPause{200};

bus::Message autoloaderReport(const CommandInfo& command);

class ReportSender final : public ReportSink {
public:
    ReportSender(WindowBus& windows, Clock& clock) : m_windows(windows), m_clock(clock) {}

    // Nothing is sent without a caller text or when the caller cannot be found; a
    // caller that answers 0 gets up to five tries.
    void report(const CommandInfo& command) override;

private:
    WindowBus& m_windows;
    Clock& m_clock;
};

}  // namespace lodestack::traybot
