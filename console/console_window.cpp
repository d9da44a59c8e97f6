/*
 * Opens a bus endpoint titled with the purpose and this process id, and routes its messages:
 * copy-data to the receiver set by the job, device changes to the media-arrival object, anything
 * else answered with 0. Real drives' media events are fed through the same dispatch, so both
 * sources reach the media-arrival object the same way.
 */
#include "console/console_window.h"

#include <unistd.h>

#include "app/core/log/log_writer.h"
#include "platform/bus/qt/qt_endpoint.h"
#include "platform/drives/media_watcher.h"

namespace lodestack::console {

Result<std::unique_ptr<ConsoleWindow>> ConsoleWindow::open(std::string_view purpose) {
    // Example: purpose "burn" and process id 4711 give the title "Lodestack burn 4711".
    const std::string title =
        "Lodestack " + std::string(purpose) + " " + std::to_string(::getpid());
    auto endpoint = bus::QtEndpoint::open(title, nullptr);
    if (!endpoint) {
        return endpoint.error();
    }
    std::unique_ptr<ConsoleWindow> window(new ConsoleWindow(std::move(endpoint.value())));
    window->watchRealDrives();
    return window;
}

ConsoleWindow::ConsoleWindow(std::unique_ptr<bus::QtEndpoint> endpoint)
    : m_endpoint(std::move(endpoint)) {
    m_endpoint->setHandler([this](const bus::Message& message) { return dispatch(message); });
}

ConsoleWindow::~ConsoleWindow() = default;

const std::string& ConsoleWindow::title() const {
    return m_endpoint->title();
}

bus::Handle ConsoleWindow::handle() const {
    return m_endpoint->handle();
}

std::int64_t ConsoleWindow::dispatch(const bus::Message& message) {
    switch (message.kind) {
        case bus::Kind::CopyData:
            // Without a receiver, a copy-data message is answered with 0.
            return m_receiver ? m_receiver(message) : 0;
        case bus::Kind::DeviceChange:
            return m_mediaArrival.handle(message);
        default:
            return 0;  // a close request does not end a job
    }
}

void ConsoleWindow::watchRealDrives() {
    auto watcher = drives::openMediaWatcher();
    // A watcher that cannot be opened is only logged: the window still opens, without real drives'
    // media events.
    if (!watcher) {
        corvath::WriteLog("Media events of real drives are not watched: %s",
                          watcher.error().message.c_str());
        return;
    }
    m_realDriveEvents = std::make_unique<corvath::MediaEventFeed>(
        std::move(*watcher), [this](const bus::Message& message) { dispatch(message); });
}

}  // namespace lodestack::console
