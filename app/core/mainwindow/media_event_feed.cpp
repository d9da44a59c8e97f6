/*
 * Wraps each drive id that the watcher reports in a device-change arrival message and passes it to
 * the deliver function, so real drives reach the same handler as bus messages.
 */
#include "app/core/mainwindow/media_event_feed.h"

namespace lodestack::corvath {

// The payload holds the id as its only string, which is the one-field form that mediaArrivalDrive
// accepts.
bus::Message mediaArrivalMessage(const std::string& deviceId) {
    return bus::Message{bus::Kind::DeviceChange, bus::kDeviceArrival, 0,
                        bus::encodeStrings({deviceId})};
}

MediaEventFeed::MediaEventFeed(std::unique_ptr<drives::MediaWatcher> watcher, Deliver deliver)
    : m_watcher(std::move(watcher)),
      m_deliver(std::move(deliver)),
      m_notifier(m_watcher->fd(), QSocketNotifier::Read) {
    // Each read readiness on the watcher's descriptor calls drain. m_watcher is declared before
    // m_notifier, so it already holds the watcher when fd() is read.
    QObject::connect(&m_notifier, &QSocketNotifier::activated, &m_notifier, [this] { drain(); });
}

void MediaEventFeed::drain() {
    for (const std::string& deviceId : m_watcher->drain()) {
        m_deliver(mediaArrivalMessage(deviceId));
    }
}

}  // namespace lodestack::corvath
