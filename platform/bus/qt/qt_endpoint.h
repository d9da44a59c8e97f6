#pragma once
// The Qt face of a receiving window: the listening socket and every connection
// are watched by QSocketNotifiers and read without blocking, so every message is
// handled on the user-interface thread, also inside a modal dialog's nested event
// loop, like a window message, and a sender that stalls costs the window nothing.

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>
#include <string_view>

#include "platform/bus/bus.h"
#include "platform/bus/connections.h"
#include "platform/result.h"

namespace lodestack::bus {

class QtEndpoint : public QObject {
    Q_OBJECT

public:
    // Create on the thread that is to handle the messages.
    static Result<std::unique_ptr<QtEndpoint>> open(std::string_view title,
                                                    QObject* parent = nullptr);
    ~QtEndpoint() override;

    Handle handle() const { return m_endpoint->handle(); }
    const std::string& title() const { return m_endpoint->title(); }
    Result<void> setTitle(std::string_view title) { return m_endpoint->setTitle(title); }

    // The handler's result is the sender's answer; without a handler it is 0, as
    // for a window that does not handle the message. A handler that closes the
    // window uses deleteLater(): the endpoint is still answering its sender.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    // Tests only: see Endpoint::setAcceptedUidForTesting.
    void setAcceptedUidForTesting(unsigned uid) { m_endpoint->setAcceptedUidForTesting(uid); }

signals:
    // For observers; emitted before the handler runs.
    void messageReceived(const lodestack::bus::Message& message);

private:
    explicit QtEndpoint(std::unique_ptr<Endpoint> endpoint, QObject* parent);
    std::int64_t dispatch(const Message& message);
    void acceptPending();
    void serveConnection(detail::ConnectionId id);
    void closeStalled();
    void forget(detail::ConnectionId id);
    void updateWatching();

    std::unique_ptr<Endpoint> m_endpoint;
    QSocketNotifier m_listening;
    std::map<detail::ConnectionId, std::unique_ptr<QSocketNotifier>> m_readers;
    QTimer m_stallCheck;
    Handler m_handler;
};

}  // namespace lodestack::bus

Q_DECLARE_METATYPE(lodestack::bus::Message)
