/*
 * Gathers what the report window received, waiting for at least `count` messages or the time
 * limit, and turns each message into a report of its tag and its payload decoded as strings.
 */
#include "traybot/tests/report_catcher.h"

namespace lodestack::traybot::testing {

std::vector<CaughtReport> ReportCatcher::waitFor(std::size_t count, std::chrono::seconds limit) {
    std::vector<CaughtReport> reports;
    for (const bus::Message& message : m_window.waitForMessages(count, limit)) {
        auto texts = bus::decodeStrings(message.payload);
        // A payload that does not decode as strings still gives a report, with no texts, so the
        // number of reports always equals the number of messages.
        reports.push_back({message.tag, texts.value_or(std::vector<std::string>{})});
    }
    return reports;
}

}  // namespace lodestack::traybot::testing
