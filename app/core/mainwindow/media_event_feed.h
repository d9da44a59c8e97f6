#pragma once
// Media arrivals in real drives come from the udev monitor of this program, not over
// the bus: each one is handed on as the device-change message a virtual drive
// broadcasts, so both take the same path to the media-arrival callback.

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>

#include "platform/bus/bus.h"
#include "platform/drives/media_watcher.h"

namespace lodestack::corvath {

bus::Message mediaArrivalMessage(const std::string& deviceId);

class MediaEventFeed {
public:
    using Deliver = std::function<void(const bus::Message&)>;
    MediaEventFeed(std::unique_ptr<drives::MediaWatcher> watcher, Deliver deliver);

private:
    void drain();

    std::unique_ptr<drives::MediaWatcher> m_watcher;
    Deliver m_deliver;
    QSocketNotifier m_notifier;
};

}  // namespace lodestack::corvath
