#pragma once
// A receiving window for tests: an endpoint served on its own thread that keeps
// every message it gets, answering each with 1 as the main program does unless
// the test says otherwise.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/bus/bus.h"

namespace lodestack::test_support {

// What a console tool reports: the five strings of its copy-data message.
struct ToolReport {
    std::string sender, key, item, value, value2;
    bool operator==(const ToolReport&) const = default;
};
std::ostream& operator<<(std::ostream& out, const ToolReport& report);

// nullopt for a message that is not copy-data or not five strings.
std::optional<ToolReport> decodeReport(const bus::Message& message);

class ReportWindow {
public:
    // Runs on the serving thread for every message, after it is recorded and while
    // its sender waits; its result is the answer.
    using Answer = std::function<std::int64_t(const bus::Message&, bus::Endpoint&)>;

    // A window that cannot be opened fails the running test; isOpen() says so too.
    explicit ReportWindow(std::string_view title, Answer answer = {});
    // Serves an endpoint the test has prepared.
    explicit ReportWindow(std::unique_ptr<bus::Endpoint> endpoint, Answer answer = {});
    ~ReportWindow();
    ReportWindow(const ReportWindow&) = delete;
    ReportWindow& operator=(const ReportWindow&) = delete;

    bool isOpen() const { return m_endpoint != nullptr; }
    bus::Handle handle() const { return m_endpoint->handle(); }
    void answerWith(Answer answer);

    std::vector<bus::Message> messages() const;
    // The messages so far, once at least `count` arrived or `limit` ran out: for
    // programs that report while they go on running.
    std::vector<bus::Message> waitForMessages(std::size_t count,
                                              std::chrono::milliseconds limit) const;
    // The copy-data messages as their strings; an undecodable one as none.
    std::vector<std::vector<std::string>> copyData() const;
    // The copy-data messages as tool reports; one that is not five strings fails
    // the running test and is left out.
    std::vector<ToolReport> reports() const;
    // The device id of every device-change message.
    std::vector<std::string> deviceChanges() const;

private:
    void serve();

    std::unique_ptr<bus::Endpoint> m_endpoint;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<bus::Message> m_messages;
    Answer m_answer;
    std::thread m_thread;
};

// An answer that is always the same number.
ReportWindow::Answer answering(std::int64_t value);

// A program under test may start traybot as a lasting service (corvath does): ends
// the one of this test's runtime folder, if any, by its own --close command.
void closeRunningTraybot(std::chrono::milliseconds limit = std::chrono::seconds(10));

}  // namespace lodestack::test_support
