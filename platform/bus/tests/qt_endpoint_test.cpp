// The Qt window: messages are handled on the user-interface thread, also while
// a modal dialog runs its own event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <future>

#include "platform/bus/endpoint_files.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"
#include "platform/posix/io.h"

namespace lodestack::bus {
namespace {

// A guard against a hang, not a timing check: a broken adapter fails instead of
// blocking the test run.
constexpr int kGuardMs = 30000;

std::unique_ptr<QtEndpoint> openQtEndpoint(std::string_view title) {
    auto endpoint = QtEndpoint::open(title);
    return endpoint ? std::move(endpoint.value()) : nullptr;
}

template <class Done>
bool pumpEventsUntil(Done done) {
    // The 10 ms timer keeps posting events, so processEvents with WaitForMoreEvents wakes up to
    // check done even when the worker's completion posts nothing to this thread.
    QTimer tick;
    tick.start(10);
    QElapsedTimer guard;
    guard.start();
    while (!done() && guard.elapsed() < kGuardMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // done is asked once more, so running out of kGuardMs shows up as false.
    return done();
}

TEST(BusQt, HandlerRunsOnTheUiThreadAndItsResultIsTheAnswer) {
    auto window = openQtEndpoint("Corvath");
    ASSERT_NE(window, nullptr);
    std::vector<std::string> observed;
    // Records the third string of each message, or "?" when the payload is not a list of at least
    // three strings.
    QObject::connect(window.get(), &QtEndpoint::messageReceived, [&](const Message& message) {
        const auto strings = decodeStrings(message.payload);
        observed.push_back(strings && strings->size() > 2 ? strings->at(2) : "?");
    });
    bool onUiThread = false;
    window->setHandler([&](const Message&) -> std::int64_t {
        onUiThread = QThread::currentThread() == qApp->thread();
        return 5;
    });
    // send runs on another thread because the window can only answer while this thread processes
    // events.
    auto sent = std::async(std::launch::async, [handle = window->handle()] {
        return send(handle, copyData({"Kilnwrite.exe", "Burning", "Start", ""}));
    });
    ASSERT_TRUE(pumpEventsUntil(
        [&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(sent.get(), 5);
    EXPECT_TRUE(onUiThread);
    EXPECT_EQ(observed, std::vector<std::string>{"Start"});
}

TEST(BusQt, ReportDuringAModalDialogIsHandledInsideItsLoop) {
    auto window = openQtEndpoint("Corvath");
    ASSERT_NE(window, nullptr);
    QDialog dialog;
    bool handledInsideDialog = false;
    window->setHandler([&](const Message&) -> std::int64_t {
        // True only if the handler ran inside the nested loop of dialog.exec(); done(7) then makes
        // exec return 7.
        handledInsideDialog = QApplication::activeModalWidget() == &dialog;
        dialog.done(7);
        return 1;
    });
    std::future<std::int64_t> sent;
    // The sender starts from within the dialog's loop, after exec has begun, so the message
    // arrives while the dialog is modal.
    QTimer::singleShot(0, [&] {
        sent = std::async(std::launch::async, [handle = window->handle()] {
            return send(handle, copyData({"Unspool.exe", "", "End", "0"}));
        });
    });
    // If the handler never runs, the dialog closes with -1 after kGuardMs and the expectation
    // fails instead of hanging.
    QTimer::singleShot(kGuardMs, &dialog, [&] { dialog.done(-1); });
    EXPECT_EQ(dialog.exec(), 7);
    EXPECT_TRUE(handledInsideDialog);
    ASSERT_TRUE(sent.valid());
    EXPECT_EQ(sent.get(), 1);
}

template <class Work>
auto onWorkerWhilePumping(Work work) {
    auto result = std::async(std::launch::async, std::move(work));
    EXPECT_TRUE(pumpEventsUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return result.get();
}

// Peers that connect and send nothing, or stop mid-frame, cost the window nothing:
// others are answered meanwhile, and the stalled ones are still served when their
// bytes come.
TEST(BusQt, StalledPeersDoNotHoldUpTheWindow) {
    auto window = openQtEndpoint("Corvath");
    ASSERT_NE(window, nullptr);
    int handled = 0;
    window->setHandler([&](const Message&) -> std::int64_t { return ++handled; });
    const auto socket = detail::socketPath(*runtimeFolder(), window->handle());
    std::vector<detail::UniqueFd> silent;
    for (int i = 0; i < 3; ++i) {
        // Three connections that never send anything.
        silent.push_back(std::move(*detail::connectSocket(socket)));
    }
    auto halfway = detail::connectSocket(socket);
    ASSERT_TRUE(halfway);
    const std::string cut = detail::encodeRequest(copyData({"late"}));
    // Only the first 5 bytes of the frame are sent, so the window holds a partial header for this
    // peer.
    ASSERT_TRUE(posix::sendAll(halfway->get(), cut.data(), 5));

    // Answered with 1 while all four peers are still stalled.
    EXPECT_EQ(onWorkerWhilePumping(
                  [handle = window->handle()] { return send(handle, copyData({"on time"})); }),
              1);
    const auto reply = onWorkerWhilePumping([&] {
        detail::ReplyBytes bytes;
        posix::sendAll(halfway->get(), cut.data() + 5, cut.size() - 5);
        return detail::readExact(halfway->get(), bytes.data(), bytes.size())
                   ? detail::decodeReply(bytes)
                   : std::nullopt;
    });
    // The reply 2 shows that the late frame was handled after the completed one, once its
    // remaining bytes came.
    EXPECT_EQ(reply, 2);
}

TEST(BusQt, SendingToTheOwnWindowFromItsThreadDoesNotWaitOnItself) {
    auto window = openQtEndpoint("Corvath");
    ASSERT_NE(window, nullptr);
    window->setHandler([](const Message& message) -> std::int64_t {
        return message.kind == Kind::SysCommand ? 3 : 0;
    });
    // send runs on the window's own thread with nothing processing events, so the reply 3 can only
    // come if send does not wait on this thread's event loop.
    EXPECT_EQ(send(window->handle(), Message{Kind::SysCommand, kScRestore, 0, {}}), 3);
}

}  // namespace
}  // namespace lodestack::bus
