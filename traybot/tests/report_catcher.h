#pragma once
// A window of our own on the bus that collects the copy-data messages it gets, as
// a caller of traybot would, served on a thread of its own.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus/bus.h"

namespace lodestack::traybot::testing {

struct CaughtReport {
    std::uint64_t tag = 0;
    std::vector<std::string> texts;
};

class ReportCatcher {
public:
    explicit ReportCatcher(std::string_view title);
    ~ReportCatcher();

    bus::Handle handle() const { return m_endpoint->handle(); }
    std::string handleText() const { return bus::formatHandle(handle()); }

    // The reports so far, once at least `count` arrived or the time ran out.
    std::vector<CaughtReport> waitFor(std::size_t count,
                                      std::chrono::seconds limit = std::chrono::seconds(10));

private:
    void serve();

    std::unique_ptr<bus::Endpoint> m_endpoint;
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<CaughtReport> m_reports;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace lodestack::traybot::testing
