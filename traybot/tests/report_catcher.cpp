#include "traybot/tests/report_catcher.h"

#include <stdexcept>

namespace lodestack::traybot::testing {

ReportCatcher::ReportCatcher(std::string_view title) {
    auto endpoint = bus::Endpoint::open(title);
    if (!endpoint) {
        throw std::runtime_error(endpoint.error().message);
    }
    m_endpoint = std::move(endpoint.value());
    m_thread = std::thread([this] { serve(); });
}

ReportCatcher::~ReportCatcher() {
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    m_thread.join();
}

std::vector<CaughtReport> ReportCatcher::waitFor(std::size_t count, std::chrono::seconds limit) {
    std::unique_lock guard(m_lock);
    m_arrived.wait_for(guard, limit, [&] { return m_reports.size() >= count; });
    return m_reports;
}

void ReportCatcher::serve() {
    const bus::Handler collect = [this](const bus::Message& message) -> std::int64_t {
        auto texts = bus::decodeStrings(message.payload);
        std::lock_guard guard(m_lock);
        m_reports.push_back({message.tag, texts.value_or(std::vector<std::string>{})});
        m_arrived.notify_all();
        return 1;
    };
    while (true) {
        {
            std::lock_guard guard(m_lock);
            if (m_stopping) {
                return;
            }
        }
        m_endpoint->serveOne(collect, 100);
    }
}

}  // namespace lodestack::traybot::testing
