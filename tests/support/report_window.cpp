/*
 * A test endpoint on the bus that records and answers messages on a thread of its own. The
 * constructor opens or takes an endpoint and, if it has one, starts serve. serve calls serveOne in
 * a loop until m_stop is set. For each message the handler appends it under m_mutex, wakes waiters
 * on m_arrived and returns what the current answer gives. The accessors copy the list under the
 * lock and decode copy-data and device-change payloads from that copy.
 */
#include "tests/support/report_window.h"

#include <gtest/gtest.h>

namespace lodestack::test_support {

std::ostream& operator<<(std::ostream& out, const ToolReport& report) {
    return out << "(" << report.sender << ", " << report.key << ", " << report.item << ", "
               << report.value << ", " << report.value2 << ")";
}

std::optional<ToolReport> decodeReport(const bus::Message& message) {
    if (message.kind != bus::Kind::CopyData) {
        return std::nullopt;
    }
    const auto strings = bus::decodeStrings(message.payload);
    if (!strings || strings->size() != 5) {
        return std::nullopt;
    }
    const auto& s = *strings;
    // The five strings map in order to sender, key, item, value and value2.
    return ToolReport{s[0], s[1], s[2], s[3], s[4]};
}

ReportWindow::Answer answering(std::int64_t value) {
    // The number is captured by copy; the message and endpoint are not looked at.
    return [value](const bus::Message&, bus::Endpoint&) { return value; };
}

namespace {

std::unique_ptr<bus::Endpoint> openOrFail(std::string_view title) {
    auto endpoint = bus::Endpoint::open(title);
    if (!endpoint) {
        ADD_FAILURE() << "window \"" << title << "\" not opened: " << endpoint.error().message;
        return nullptr;
    }
    return std::move(*endpoint);
}

}  // namespace

// A failed open gives a null endpoint, so no thread starts and isOpen() is false.
ReportWindow::ReportWindow(std::string_view title, Answer answer)
    : ReportWindow(openOrFail(title), std::move(answer)) {}

ReportWindow::ReportWindow(std::unique_ptr<bus::Endpoint> endpoint, Answer answer)
    : m_endpoint(std::move(endpoint)), m_answer(answer ? std::move(answer) : answering(1)) {
    if (m_endpoint) {
        // Started in the body, after every member is initialized, since serve uses the lock, the
        // answer and the message list.
        m_thread = std::thread([this] { serve(); });
    }
}

ReportWindow::~ReportWindow() {
    // serve checks the flag between serveOne calls, so join waits until the current call returns.
    m_stop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void ReportWindow::answerWith(Answer answer) {
    std::lock_guard lock(m_mutex);
    // It applies from the next message on; an answer already copied by the handler runs to its
    // end.
    m_answer = std::move(answer);
}

void ReportWindow::serve() {
    const bus::Handler handler = [this](const bus::Message& message) {
        Answer answer;
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(message);
            // Copied under the lock, so answerWith may replace it while this copy runs.
            answer = m_answer;
        }
        m_arrived.notify_all();
        // Outside the lock, so an answer may look at what the window received.
        return answer(message, *m_endpoint);
    };
    while (!m_stop) {
        m_endpoint->serveOne(handler, 20);
    }
}

std::vector<bus::Message> ReportWindow::messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

std::vector<bus::Message> ReportWindow::waitForMessages(std::size_t count,
                                                        std::chrono::milliseconds limit) const {
    std::unique_lock lock(m_mutex);
    // The predicate is checked before waiting, so a count already met returns at once; on timeout
    // it returns however many arrived, possibly fewer than count.
    m_arrived.wait_for(lock, limit, [&] { return m_messages.size() >= count; });
    return m_messages;
}

std::vector<std::vector<std::string>> ReportWindow::copyData() const {
    std::vector<std::vector<std::string>> decoded;
    for (const bus::Message& message : messages()) {
        if (message.kind == bus::Kind::CopyData) {
            decoded.push_back(
                bus::decodeStrings(message.payload).value_or(std::vector<std::string>{}));
        }
    }
    return decoded;
}

std::vector<ToolReport> ReportWindow::reports() const {
    std::vector<ToolReport> reports;
    for (const bus::Message& message : messages()) {
        if (message.kind != bus::Kind::CopyData) {
            continue;
        }
        if (auto report = decodeReport(message)) {
            reports.push_back(std::move(*report));
        } else {
            ADD_FAILURE() << "a copy-data message that is not a report of five strings";
        }
    }
    return reports;
}

std::vector<std::string> ReportWindow::deviceChanges() const {
    std::vector<std::string> ids;
    for (const bus::Message& message : messages()) {
        if (message.kind == bus::Kind::DeviceChange) {
            const auto strings = bus::decodeStrings(message.payload);
            // An empty id stands in when the payload fails to decode or holds no strings, keeping
            // one id per message.
            ids.push_back(strings && !strings->empty() ? strings->front() : "");
        }
    }
    return ids;
}

void closeRunningTraybot(std::chrono::milliseconds limit) {
    const auto traybot = bus::findWindow("TRAYBOT:");
    if (!traybot) {
        return;
    }
    ReportWindow closer("Traybot closer");
    (void)bus::send(*traybot,
                    bus::copyData({"--caller " + bus::formatHandle(closer.handle()) + " --close"}));
    closer.waitForMessages(2, limit);  // "OK", then "DONE" as it ends
}

}  // namespace lodestack::test_support
