// Sending and serving: results, refusals, and receivers that die or get garbage.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/bus/connections.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"
#include "platform/posix/io.h"
#include "tests/support/report_window.h"

namespace lodestack::bus {
namespace {

using namespace std::string_literals;
using test_support::answering;
using test_support::ReportWindow;

// Every kind of message, including a payload of exactly kMaxPayload bytes, must reach the handler
// in sending order with all four fields intact, and each send returns the handler's 42.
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

// One byte over kMaxPayload makes send return 0 and deliver nothing, so 0 is also the refusal
// result.
TEST(BusSend, OversizedPayloadIsNotSent) {
    ReportWindow receiver("Receiver", answering(42));
    EXPECT_EQ(
        send(receiver.handle(), Message{Kind::CopyData, 0, 0, std::string(kMaxPayload + 1, 'x')}),
        0);
    EXPECT_TRUE(receiver.messages().empty());
}

// broadcastDeviceChange takes no handle, yet each open window gets one DeviceChange with wParam
// kDeviceArrival and the device name as a one-string list.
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
    // The refusal shows up as 0 from send and no message at the handler.
    EXPECT_EQ(send(receiver.handle(), copyData({"Tallyman.exe"})), 0);
    EXPECT_TRUE(receiver.messages().empty());
}

// Builds a request header with the same field order as encodeRequest, with wParam and tag both
// zero; the caller appends any payload bytes.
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
    // Returns the text "no connection" rather than nullopt, so a receiver that cannot be reached
    // fails the nullopt expectation instead of passing it.
    auto connection = detail::connectSocket(detail::socketPath(*runtimeFolder(), handle));
    if (!connection) {
        return "no connection";
    }
    // Shutting down the write side gives the receiver end of file after these bytes, so a
    // cut-short frame ends at once instead of waiting for more.
    posix::sendAll(connection->get(), bytes.data(), bytes.size());
    ::shutdown(connection->get(), SHUT_WR);
    char reply[detail::kReplySize];
    // readExact needs all kReplySize bytes; a close before they come is reported as nullopt.
    if (!detail::readExact(connection->get(), reply, sizeof(reply))) {
        return std::nullopt;
    }
    return std::string(reply, sizeof(reply));
}

TEST(BusSend, MalformedFramesAreRefusedAndTheReceiverGoesOn) {
    ReportWindow receiver("Receiver", answering(42));
    constexpr std::uint32_t kCopyData = 74;
    // Each frame breaks one rule: a magic other than kFrameMagic, kind 75 one past CopyData's 74,
    // a length of kMaxPayload + 1, 20 bytes of a 28-byte header, or 3 of 10 promised payload
    // bytes.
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
    // None of the bad frames reached the handler, and a good send afterwards still gets 42, so the
    // receiver kept serving.
    EXPECT_TRUE(receiver.messages().empty());
    EXPECT_EQ(send(receiver.handle(), copyData({"still here"})), 42);
}

std::string frame(const std::string& text) {
    return detail::encodeRequest(copyData({text}));
}

// Reads one fixed-size reply; nullopt when the peer closes before all its bytes have come.
std::optional<std::int64_t> readReply(int fd) {
    detail::ReplyBytes reply;
    if (!detail::readExact(fd, reply.data(), reply.size())) {
        return std::nullopt;
    }
    return detail::decodeReply(reply);
}

// One connection carries many frames, answered in order, also when they arrive
// together or a frame comes in pieces.
TEST(BusConnection, ReceiverAnswersEveryFrameOfAConnectionInOrder) {
    // The handler counts its calls, so the replies 1, 2 and 3 show that each frame got its own
    // answer in arrival order.
    std::atomic<int> count = 0;
    ReportWindow receiver("Receiver", [&](const Message&, Endpoint&) { return ++count; });
    auto connection =
        detail::connectSocket(detail::socketPath(*runtimeFolder(), receiver.handle()));
    ASSERT_TRUE(connection);
    // Two frames in one write must be split by their length fields, not by where reads happen to
    // end.
    const std::string two = frame("one") + frame("two");
    ASSERT_TRUE(posix::sendAll(connection->get(), two.data(), two.size()));
    EXPECT_EQ(readReply(connection->get()), 1);
    EXPECT_EQ(readReply(connection->get()), 2);
    const std::string third = frame("three");
    // 10 bytes is less than the 28-byte header, so the receiver must keep a partial header across
    // separate reads before the rest arrives.
    ASSERT_TRUE(posix::sendAll(connection->get(), third.data(), 10));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(posix::sendAll(connection->get(), third.data() + 10, third.size() - 10));
    EXPECT_EQ(readReply(connection->get()), 3);
    const auto received = receiver.copyData();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[2], std::vector<std::string>{"three"});
}

// A receiver written by someone else, on the raw socket of a made-up handle: it
// counts connections and either keeps them or closes each after one reply.
class RawReceiver {
public:
    // Binds the socket path of the given handle directly, so send reaches this thread instead of
    // an Endpoint. No title file is written.
    RawReceiver(Handle handle, bool closeAfterReply) : m_closeAfterReply(closeAfterReply) {
        const auto address =
            detail::SocketAddress::forPath(detail::socketPath(*runtimeFolder(), handle));
        m_listen.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        EXPECT_EQ(::bind(m_listen.get(), address->get(), address->size()), 0);
        EXPECT_EQ(::listen(m_listen.get(), 8), 0);
        // The thread starts only after listen, so its first accept runs on a listening socket.
        m_thread = std::thread([this] { serve(); });
    }
    ~RawReceiver() {
        // m_stopping is set first so that serve returns when woken. Shutting down the listening
        // socket makes the blocked accept fail, and shutting down m_current ends a read on a
        // connection the sender still holds, so join returns.
        m_stopping = true;
        ::shutdown(m_listen.get(), SHUT_RDWR);
        ::shutdown(m_current, SHUT_RDWR);  // the sender may still keep it
        m_thread.join();
    }
    int connections() const { return m_connections; }

private:
    void serve() {
        for (;;) {
            // Returns when accept fails after the shutdown, or when a connection arrives after
            // m_stopping was set.
            detail::UniqueFd connection(::accept4(m_listen.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection || m_stopping) {
                return;
            }
            // Published so the destructor, on another thread, can shut down the connection this
            // thread is reading.
            m_current = connection.get();
            ++m_connections;
            detail::RequestHeaderBytes header;
            // Answers 7 to each frame; with m_closeAfterReply the connection is dropped after the
            // first reply, so the sender finds it closed on its next send.
            while (detail::readExact(connection.get(), header.data(), header.size())) {
                std::string payload(detail::decodeRequestHeader(header)->payloadLength, '\0');
                detail::readExact(connection.get(), payload.data(), payload.size());
                const auto reply = detail::encodeReply(7);
                posix::sendAll(connection.get(), reply.data(), reply.size());
                if (m_closeAfterReply) {
                    break;
                }
            }
            m_current = -1;
        }
    }
    detail::UniqueFd m_listen;
    bool m_closeAfterReply;
    std::atomic<int> m_connections = 0;
    std::atomic<int> m_current = -1;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

TEST(BusConnection, SenderKeepsItsConnectionAndReconnectsWhenTheReceiverClosedIt) {
    struct Case {
        bool closeAfterReply;
        int connections;
    };
    // When the receiver keeps connections, the three sends share 1 connection; when it closes each
    // after one reply, they need 3.
    const Case cases[] = {{false, 1}, {true, 3}};
    Handle handle = 0x1000;
    for (const Case& c : cases) {
        // ++handle gives the cases the handles 0x1001 and 0x1002, so the second receiver never
        // binds the first one's socket path.
        RawReceiver receiver(++handle, c.closeAfterReply);
        for (const char* text : {"a", "b", "c"}) {
            EXPECT_EQ(send(handle, copyData({text})), 7) << c.closeAfterReply << text;
        }
        EXPECT_EQ(receiver.connections(), c.connections) << c.closeAfterReply;
    }
}

// Senders that connect and send nothing, or stop mid-frame, hold up nobody and are
// not dropped early either: their frames may still come.
TEST(BusConnection, StalledSendersDoNotHoldUpOthers) {
    ReportWindow receiver("Receiver", answering(42));
    const auto socket = detail::socketPath(*runtimeFolder(), receiver.handle());
    // silent never writes anything; halfway stops after 5 bytes, inside the header.
    auto silent = detail::connectSocket(socket);
    auto halfway = detail::connectSocket(socket);
    ASSERT_TRUE(silent && halfway);
    const std::string cut = frame("late");
    ASSERT_TRUE(posix::sendAll(halfway->get(), cut.data(), 5));

    // This send is served while both stalled connections are still open, so the receiver is
    // blocked on neither of them.
    EXPECT_EQ(send(receiver.handle(), copyData({"on time"})), 42);

    // The rest of the frame comes after the other send and is still answered, so the stalled
    // sender was not dropped.
    ASSERT_TRUE(posix::sendAll(halfway->get(), cut.data() + 5, cut.size() - 5));
    EXPECT_EQ(readReply(halfway->get()), 42);
    // Two CopyData messages arrived: "on time" and then "late".
    EXPECT_EQ(receiver.copyData().size(), 2u);
}

// The 5 s rule without waiting 5 s: the set is asked what has stalled by then.
TEST(BusConnection, SenderStalledPastTheLimitIsDropped) {
    auto endpoint = Endpoint::open("Receiver");
    ASSERT_TRUE(endpoint);
    auto halfway =
        detail::connectSocket(detail::socketPath(*runtimeFolder(), (*endpoint)->handle()));
    ASSERT_TRUE(halfway);
    const std::string cut = frame("late");
    ASSERT_TRUE(posix::sendAll(halfway->get(), cut.data(), 5));
    // Nothing else serves this endpoint: each serveOne call is one step taken by the test, so the
    // connection stays half-read until closeStalled decides.
    ASSERT_TRUE((*endpoint)->serveOne({}, 1000));  // accepted, the 5 bytes read

    auto& connections = (*endpoint)->connections();
    // At the current time nothing has stalled yet; at now plus kStallLimit the half-read
    // connection has, so exactly one is closed and returned.
    EXPECT_TRUE(connections.closeStalled(detail::BusClock::now()).empty());
    EXPECT_EQ(connections.closeStalled(detail::BusClock::now() + detail::kStallLimit).size(), 1u);
    // The sender sees end of file without any reply bytes.
    EXPECT_EQ(readReply(halfway->get()), std::nullopt);  // closed without an answer
    EXPECT_TRUE(connections.empty());
}

// A child process opens a window and dies while handling a message, as a
// crashing program would; its files stay behind.
class DyingReceiver {
public:
    // The pipe reports the child's progress: 'r' once its endpoint is open, 'h' once the handler
    // is running. The parent waits for these bytes instead of sleeping.
    explicit DyingReceiver(const std::string& title) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            auto endpoint = Endpoint::open(title);
            // _exit ends the forked copy without running the test framework's exit handlers or
            // static destructors.
            if (!endpoint || ::write(ready[1], "r", 1) != 1) {
                ::_exit(1);
            }
            // The handler signals the parent and then pauses until killed, so the sender is still
            // waiting for a reply when the process dies.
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
        // The constructor returns only after the endpoint is open, so a findWindow right after it
        // can see the window.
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
    // m_pid becomes -1 once the child is reaped, so the destructor's kill after killWhileHandling
    // does nothing.
    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    void waitFor(char expected) {
        char event = 0;
        // A failed ASSERT here only returns from waitFor; the calling test goes on.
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
    // The kill runs on another thread because send blocks until the receiver answers or its
    // connection closes; waitFor('h') makes sure the message is being handled first.
    std::thread killer([&] { receiver.killWhileHandling(); });
    // A connection that closes without a reply makes send return 0.
    EXPECT_EQ(send(*handle, copyData({"Tallyman.exe", "", "End"})), 0);
    killer.join();

    const auto folder = *runtimeFolder();
    // The dead process's title file outlives it; this findWindow finds nobody listening and
    // removes both the title and the socket files.
    EXPECT_TRUE(std::filesystem::exists(detail::titlePath(folder, *handle)));
    EXPECT_EQ(findWindow("Doomed"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(detail::titlePath(folder, *handle)));
    EXPECT_FALSE(std::filesystem::exists(detail::socketPath(folder, *handle)));
}

}  // namespace
}  // namespace lodestack::bus
