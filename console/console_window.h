#pragma once
// The console's "job window": a bus endpoint under a title unique to this run, so
// the tools find it and two runs never take each other's reports. Copy-data goes
// to the job's receiver; media arrivals (virtual drives broadcast them, real
// drives' come from the udev monitor) go to the arrival callback.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "app/core/mainwindow/media_arrival.h"
#include "app/core/mainwindow/media_event_feed.h"
#include "platform/bus/bus.h"
#include "platform/result.h"

namespace lodestack::bus {
class QtEndpoint;
}

namespace lodestack::console {

class ConsoleWindow {
public:
    // title: the window's purpose; the process id makes it unique.
    static Result<std::unique_ptr<ConsoleWindow>> open(std::string_view purpose);
    ~ConsoleWindow();

    const std::string& title() const;
    bus::Handle handle() const;

    // Receives every copy-data message; its result is the sender's answer.
    void setCopyDataReceiver(bus::Handler receiver) { m_receiver = std::move(receiver); }
    corvath::MediaArrival& mediaArrival() { return m_mediaArrival; }

private:
    explicit ConsoleWindow(std::unique_ptr<bus::QtEndpoint> endpoint);
    std::int64_t dispatch(const bus::Message& message);
    void watchRealDrives();

    std::unique_ptr<bus::QtEndpoint> m_endpoint;
    bus::Handler m_receiver;
    corvath::MediaArrival m_mediaArrival;
    std::unique_ptr<corvath::MediaEventFeed> m_realDriveEvents;
};

}  // namespace lodestack::console
