#include "platform/bus/qt/qt_endpoint.h"

#include "platform/bus/local_delivery.h"

namespace lodestack::bus {

Result<std::unique_ptr<QtEndpoint>> QtEndpoint::open(std::string_view title, QObject* parent) {
    auto endpoint = Endpoint::open(title);
    if (!endpoint) {
        return endpoint.error();
    }
    return std::unique_ptr<QtEndpoint>(new QtEndpoint(std::move(endpoint.value()), parent));
}

QtEndpoint::QtEndpoint(std::unique_ptr<Endpoint> endpoint, QObject* parent)
    : QObject(parent),
      m_endpoint(std::move(endpoint)),
      m_notifier(m_endpoint->fd(), QSocketNotifier::Read) {
    qRegisterMetaType<Message>();
    connect(&m_notifier, &QSocketNotifier::activated, this, &QtEndpoint::servePending);
    detail::registerLocalReceiver(handle(),
                                  [this](const Message& message) { return dispatch(message); });
}

QtEndpoint::~QtEndpoint() {
    detail::unregisterLocalReceiver(handle());
}

std::int64_t QtEndpoint::dispatch(const Message& message) {
    emit messageReceived(message);
    return m_handler ? m_handler(message) : 0;
}

// The notifier stays enabled while a handler runs, so a dialog it opens still
// receives the next message; the listening socket does not block when the
// connection has already gone.
void QtEndpoint::servePending() {
    m_endpoint->serveOne([this](const Message& message) { return dispatch(message); }, 0);
}

}  // namespace lodestack::bus
