#pragma once
// A caller of traybot on the bus: a window that keeps what traybot answers, each
// answer as the strings it carries (two for an autoloader report) and its tag.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/report_window.h"

namespace lodestack::traybot::testing {

struct CaughtReport {
    std::uint64_t tag = 0;
    std::vector<std::string> texts;
};

class ReportCatcher {
public:
    explicit ReportCatcher(std::string_view title) : m_window(title) {}

    std::string handleText() const { return bus::formatHandle(m_window.handle()); }

    // The reports so far, once at least `count` arrived or the time ran out.
    std::vector<CaughtReport> waitFor(std::size_t count,
                                      std::chrono::seconds limit = std::chrono::seconds(10));

private:
    test_support::ReportWindow m_window;
};

}  // namespace lodestack::traybot::testing
