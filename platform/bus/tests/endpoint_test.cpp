// Sending and serving: results, refusals, and receivers that die or get garbage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"
#include "tests/support/report_window.h"

namespace lodestack::bus {
namespace {

using namespace std::string_literals;
using test_support::answering;
using test_support::ReportWindow;

TEST(BusSend, RequestsArriveWholeAndTheHandlersResultComesBack) {
    ReportWindow receiver("Receiver", answering(42));
    const std::vector<Message> messages = {
        copyData({"Tallyman.exe", "Burning", "Progress", "57", ""}, 7),
        Message{Kind::Close, 0, 0, {}},
        Message{Kind::SysCommand, kScRestore, 0, {}},
        Message{Kind::CopyData, 0, 0, std::string(kMaxPayload, 'x')},
    };
    for (const auto& message : messages) {
        EXPECT_EQ(send(receiver.handle(), message), 42);
    }
    const auto received = receiver.messages();
    ASSERT_EQ(received.size(), messages.size());
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(received[i].kind, messages[i].kind);
        EXPECT_EQ(received[i].wParam, messages[i].wParam);
        EXPECT_EQ(received[i].tag, messages[i].tag);
        EXPECT_EQ(received[i].payload, messages[i].payload);
    }
}

TEST(BusSend, OversizedPayloadIsNotSent) {
    ReportWindow receiver("Receiver", answering(42));
    EXPECT_EQ(
        send(receiver.handle(), Message{Kind::CopyData, 0, 0, std::string(kMaxPayload + 1, 'x')}),
        0);
    EXPECT_TRUE(receiver.messages().empty());
}

TEST(BusSend, DeviceChangeReachesEveryWindow) {
    ReportWindow first("First", answering(1));
    ReportWindow second("Second", answering(1));
    broadcastDeviceChange("sim:dvd1");
    for (ReportWindow* receiver : {&first, &second}) {
        const auto received = receiver->messages();
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].kind, Kind::DeviceChange);
        EXPECT_EQ(received[0].wParam, kDeviceArrival);
        EXPECT_EQ(decodeStrings(received[0].payload), std::vector<std::string>{"sim:dvd1"});
    }
}

TEST(BusSend, PeerOfAnotherUserIsRefused) {
    auto endpoint = Endpoint::open("Receiver");
    ASSERT_TRUE(endpoint);
    (*endpoint)->setAcceptedUidForTesting(::geteuid() + 1);
    ReportWindow receiver(std::move(*endpoint), answering(42));
    EXPECT_EQ(send(receiver.handle(), copyData({"Tallyman.exe"})), 0);
    EXPECT_TRUE(receiver.messages().empty());
}

std::string header(std::uint32_t magic, std::uint32_t kind, std::uint32_t length) {
    std::string bytes;
    detail::putLittleEndian(bytes, magic);
    detail::putLittleEndian(bytes, kind);
    detail::putLittleEndian(bytes, std::uint64_t{0});
    detail::putLittleEndian(bytes, std::uint64_t{0});
    detail::putLittleEndian(bytes, length);
    return bytes;
}

// What the receiver answers to raw bytes: nullopt when it closes without a reply.
std::optional<std::string> exchangeRaw(Handle handle, const std::string& bytes) {
    auto connection = detail::connectSocket(detail::socketPath(*runtimeFolder(), handle));
    if (!connection) {
        return "no connection";
    }
    detail::writeAll(connection->get(), bytes.data(), bytes.size());
    ::shutdown(connection->get(), SHUT_WR);
    char reply[detail::kReplySize];
    if (!detail::readExact(connection->get(), reply, sizeof(reply))) {
        return std::nullopt;
    }
    return std::string(reply, sizeof(reply));
}

TEST(BusSend, MalformedFramesAreRefusedAndTheReceiverGoesOn) {
    ReportWindow receiver("Receiver", answering(42));
    constexpr std::uint32_t kCopyData = 74;
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"nothing at all", ""},
        {"wrong magic", header(0x324D534C, kCopyData, 0)},
        {"unknown kind", header(kFrameMagic, 75, 0)},
        {"payload over 1 MiB", header(kFrameMagic, kCopyData, kMaxPayload + 1) + "x"},
        {"header cut short", header(kFrameMagic, kCopyData, 0).substr(0, 20)},
        {"payload cut short", header(kFrameMagic, kCopyData, 10) + "abc"},
    };
    for (const auto& [name, bytes] : cases) {
        EXPECT_EQ(exchangeRaw(receiver.handle(), bytes), std::nullopt) << name;
    }
    EXPECT_TRUE(receiver.messages().empty());
    EXPECT_EQ(send(receiver.handle(), copyData({"still here"})), 42);
}

// A child process opens a window and dies while handling a message, as a
// crashing program would; its files stay behind.
class DyingReceiver {
public:
    explicit DyingReceiver(const std::string& title) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            auto endpoint = Endpoint::open(title);
            if (!endpoint || ::write(ready[1], "r", 1) != 1) {
                ::_exit(1);
            }
            const Handler hang = [&](const Message&) -> std::int64_t {
                [[maybe_unused]] auto written = ::write(ready[1], "h", 1);
                ::pause();
                return 1;
            };
            while (true) {
                (*endpoint)->serveOne(hang, -1);  // lookups connect too
            }
        }
        ::close(ready[1]);
        m_events = ready[0];
        waitFor('r');
    }
    ~DyingReceiver() {
        kill();
        ::close(m_events);
    }

    void killWhileHandling() {
        waitFor('h');
        kill();
    }

private:
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    void waitFor(char expected) {
        char event = 0;
        ASSERT_EQ(::read(m_events, &event, 1), 1);
        ASSERT_EQ(event, expected);
    }
    pid_t m_pid = -1;
    int m_events = -1;
};

TEST(BusSend, ReceiverThatDiesWhileHandlingGivesZeroAndLeavesNoWindow) {
    DyingReceiver receiver("Doomed");
    const auto handle = findWindow("Doomed");
    ASSERT_TRUE(handle.has_value());
    std::thread killer([&] { receiver.killWhileHandling(); });
    EXPECT_EQ(send(*handle, copyData({"Tallyman.exe", "", "End"})), 0);
    killer.join();

    const auto folder = *runtimeFolder();
    EXPECT_TRUE(std::filesystem::exists(detail::titlePath(folder, *handle)));
    EXPECT_EQ(findWindow("Doomed"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(detail::titlePath(folder, *handle)));
    EXPECT_FALSE(std::filesystem::exists(detail::socketPath(folder, *handle)));
}

}  // namespace
}  // namespace lodestack::bus
