#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/bus/bus.h"
#include "tools/common/tool_common.h"

namespace lodestack::tools {
namespace {

using Fields = std::vector<std::string>;

// A window on the bus served on its own thread, recording every report it handles
// and answering as the test tells it.
class ReceivingWindow {
public:
    using Answer = std::function<std::int64_t(bus::Endpoint&)>;

    explicit ReceivingWindow(
        std::string title, Answer answer = [](bus::Endpoint&) { return 1; })
        : m_answer(std::move(answer)) {
        auto endpoint = bus::Endpoint::open(title);
        EXPECT_TRUE(endpoint.ok()) << (endpoint.ok() ? "" : endpoint.error().message);
        if (endpoint.ok()) {
            m_endpoint = std::move(*endpoint);
            m_thread = std::thread([this] { serve(); });
        }
    }
    ~ReceivingWindow() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    std::vector<Fields> received() const {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve() {
        const bus::Handler handler = [this](const bus::Message& message) {
            const auto strings = bus::decodeStrings(message.payload);
            std::lock_guard lock(m_mutex);
            m_received.push_back(strings.value_or(Fields{"undecodable"}));
            return m_answer(*m_endpoint);
        };
        while (!m_stop) {
            m_endpoint->serveOne(handler, 20);
        }
    }

    Answer m_answer;
    std::unique_ptr<bus::Endpoint> m_endpoint;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Fields> m_received;
};

constexpr const char* kTitle = "Lodestack - Restore";

TEST(Reporter, FieldsNotPassedKeepThePreviousText) {
    ReceivingWindow window(kTitle);
    Reporter reporter(std::string(kUnspoolSender), kTitle);
    const std::string longPath = "/home/ann/" + std::string(5000, 'x') + "/\xC3\xA9.txt";

    reporter.report("Burning", "Start", "0");
    reporter.report(std::nullopt, "Progress", "50");
    reporter.setKey("7");
    reporter.report(std::nullopt, "CopyError", longPath, "second text");
    reporter.setValue("12");
    reporter.report("", "End");

    const std::string sender(kUnspoolSender);
    EXPECT_EQ(window.received(), (std::vector<Fields>{
                                     {sender, "Burning", "Start", "0", ""},
                                     {sender, "Burning", "Progress", "50", ""},
                                     {sender, "7", "CopyError", longPath, "second text"},
                                     {sender, "", "End", "12", "second text"},
                                 }));
}

TEST(Reporter, NoCallerOrAnotherTitleMeansNothingArrives) {
    ReceivingWindow window(kTitle);
    Reporter(std::string(kKilnwriteSender), std::nullopt).report("Burning", "Start", "0");
    Reporter(std::string(kKilnwriteSender), "").report("Burning", "Start", "0");
    Reporter(std::string(kKilnwriteSender), "Lodestack - Restore ").report("k", "i", "v");
    EXPECT_TRUE(window.received().empty());
}

TEST(Reporter, AMissingWindowLosesTheReportAndTheToolGoesOn) {
    Reporter reporter(std::string(kTallymanSender), "No such window");
    reporter.report("", "File", "/a");
    reporter.report("", "End", "0");

    // The window appears later: the next report reaches it.
    ReceivingWindow window("No such window");
    reporter.report(std::nullopt, "End", "1");
    ASSERT_EQ(window.received().size(), 1u);
    EXPECT_EQ(window.received()[0][3], "1");
}

TEST(Reporter, AZeroAnswerIsRetriedUpToFiveTimes) {
    std::atomic<int> answered{0};
    ReceivingWindow window(kTitle, [&](bus::Endpoint&) { return ++answered > 7 ? 1 : 0; });
    Reporter reporter(std::string(kUnspoolSender), kTitle);

    reporter.report("", "Start");
    EXPECT_EQ(window.received().size(), std::size_t(kMaxReportAttempts));
    reporter.report("", "End");  // two more zeros, then handled
    EXPECT_EQ(window.received().size(), std::size_t(kMaxReportAttempts) + 3);
}

TEST(Reporter, EveryAttemptLooksTheWindowUpAgain) {
    // The window answers 0 and changes its title: the retry finds no window and stops.
    ReceivingWindow window(kTitle, [](bus::Endpoint& endpoint) {
        EXPECT_TRUE(endpoint.setTitle("Lodestack - Archive").ok());
        return 0;
    });
    Reporter(std::string(kUnspoolSender), kTitle).report("", "Start");
    EXPECT_EQ(window.received().size(), 1u);
}

}  // namespace
}  // namespace lodestack::tools
