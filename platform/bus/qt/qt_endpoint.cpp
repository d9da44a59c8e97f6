/*
 * Drives an Endpoint from Qt's event loop. A readable listening socket leads to acceptPending,
 * which gives each new connection its own notifier and serves it at once. A readable connection
 * leads to serveConnection, which has the connection set read the request and answer it through
 * dispatch. Connections that end or stall are dropped through forget. After each step,
 * updateWatching pauses accepting while the set is full and runs the stall timer only while
 * connections exist; sends from this same thread reach dispatch through the local-delivery table.
 */
#include "platform/bus/qt/qt_endpoint.h"

#include "platform/bus/local_delivery.h"

namespace lodestack::bus {

Result<std::unique_ptr<QtEndpoint>> QtEndpoint::open(std::string_view title, QObject* parent) {
    auto endpoint = Endpoint::open(title);
    if (!endpoint) {
        return endpoint.error();
    }
    // The constructor is private, so make_unique cannot reach it and new is used here.
    return std::unique_ptr<QtEndpoint>(new QtEndpoint(std::move(endpoint.value()), parent));
}

namespace {
constexpr int kStallCheckMs = 1000;
}

QtEndpoint::QtEndpoint(std::unique_ptr<Endpoint> endpoint, QObject* parent)
    : QObject(parent),
      m_endpoint(std::move(endpoint)),
      m_listening(m_endpoint->fd(), QSocketNotifier::Read) {
    // Registering Message lets messageReceived pass through queued connections.
    qRegisterMetaType<Message>();
    connect(&m_listening, &QSocketNotifier::activated, this, &QtEndpoint::acceptPending);
    m_stallCheck.setInterval(kStallCheckMs);
    connect(&m_stallCheck, &QTimer::timeout, this, &QtEndpoint::closeStalled);
    // The lambda captures this, so the entry must go before the object does, which the destructor
    // does.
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

void QtEndpoint::acceptPending() {
    for (const auto& accepted : m_endpoint->connections().acceptFrom(m_endpoint->fd())) {
        auto reader = std::make_unique<QSocketNotifier>(accepted.fd, QSocketNotifier::Read);
        connect(reader.get(), &QSocketNotifier::activated, this,
                [this, id = accepted.id] { serveConnection(id); });
        m_readers.emplace(accepted.id, std::move(reader));
        // A new sender has usually written its frame already.
        serveConnection(accepted.id);
    }
    // Accepting may have filled the set, so the listening notifier may pause here.
    updateWatching();
}

// The connection's own notifier rests while its handler runs: a dialog the
// handler opens still receives every other connection's messages.
void QtEndpoint::serveConnection(detail::ConnectionId id) {
    const auto found = m_readers.find(id);
    if (found == m_readers.end()) {
        return;
    }
    QSocketNotifier* reader = found->second.get();
    reader->setEnabled(false);
    const bool open = m_endpoint->connections().serve(
        id, [this](const Message& message) { return dispatch(message); });
    if (open) {
        reader->setEnabled(true);
    } else {
        // serve reported the connection closed, so its notifier goes too.
        forget(id);
    }
    updateWatching();
}

void QtEndpoint::closeStalled() {
    // The set returns the ids of the connections it closed as stalled at this time.
    for (detail::ConnectionId id :
         m_endpoint->connections().closeStalled(detail::BusClock::now())) {
        forget(id);
    }
    updateWatching();
}

// The notifier may be the one whose signal is being delivered: it goes later.
void QtEndpoint::forget(detail::ConnectionId id) {
    const auto found = m_readers.find(id);
    if (found == m_readers.end()) {
        return;
    }
    found->second->setEnabled(false);
    // release passes the notifier to Qt's deferred deletion, so erasing the map entry does not
    // delete it while its signal may still be running.
    found->second.release()->deleteLater();
    m_readers.erase(found);
}

void QtEndpoint::updateWatching() {
    m_listening.setEnabled(!m_endpoint->connections().full());
    if (m_readers.empty()) {
        m_stallCheck.stop();
    } else if (!m_stallCheck.isActive()) {
        // A running timer is not restarted, so its one-second period is not pushed back by every
        // event.
        m_stallCheck.start();
    }
}

}  // namespace lodestack::bus
