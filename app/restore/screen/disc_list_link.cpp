/*
 * Sends disc status records to the disc list window of the sibling program, which it finds by
 * title. open starts the program, and a 100 ms timer then looks for its window until a deadline.
 * While that timer runs, sendStatus holds records in m_held. When the window shows, the held
 * records go out in order; when the deadline passes, they are dropped. close stops the search and
 * asks the window to close.
 */
#include "app/restore/screen/disc_list_link.h"

#include "app/core/log/log_writer.h"
#include "platform/bus/bus.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {

namespace {

constexpr std::chrono::milliseconds kPollInterval{100};

}  // namespace

DiscListLink::DiscListLink(std::filesystem::path programFolder, std::function<std::string()> title,
                           std::chrono::milliseconds wait)
    : m_programFolder(std::move(programFolder)), m_title(std::move(title)), m_wait(wait) {
    m_poll.setInterval(kPollInterval);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { lookForWindow(); });
}

bool DiscListLink::open() {
    m_held.clear();
    m_poll.stop();
    // A window already on screen is used as is. No second copy is started, and no polling is
    // needed.
    if (bus::findWindow(m_title())) {
        return true;
    }
    if (!launch::launch(m_programFolder / "platterscan", "", false)) {
        return false;
    }
    // The deadline is set only after a successful launch. While the timer is active, sendStatus
    // keeps records in m_held instead of sending them.
    m_givenUpAt = std::chrono::steady_clock::now() + m_wait;
    m_poll.start();
    return true;
}

void DiscListLink::lookForWindow() {
    if (bus::findWindow(m_title())) {
        // The timer is stopped before the held records are sent. std::exchange empties m_held
        // first, so every record goes out once, in the order it came.
        m_poll.stop();
        for (const Status& status : std::exchange(m_held, {})) {
            deliver(status);
        }
    } else if (std::chrono::steady_clock::now() >= m_givenUpAt) {
        m_poll.stop();
        m_held.clear();
        WriteLog("The disc list window did not show; the job goes on without it.");
    }
}

void DiscListLink::sendStatus(int number, const std::string& title, const std::string& status) {
    if (m_poll.isActive()) {
        m_held.push_back({number, title, status});
        return;
    }
    deliver({number, title, status});
}

void DiscListLink::deliver(const Status& status) {
    const auto message =
        bus::copyData({std::to_string(status.number), status.title, status.status});
    // The window is looked up by title on each attempt. A send that returns 0 is tried again, up
    // to kDiscStatusTries times; any other result, or a missing window, ends the attempts.
    for (int attempt = 0; attempt < kDiscStatusTries; ++attempt) {
        const auto window = bus::findWindow(m_title());
        if (!window || bus::send(*window, message) != 0) {
            return;
        }
    }
}

void DiscListLink::close() {
    m_poll.stop();
    m_held.clear();
    if (const auto window = bus::findWindow(m_title())) {
        bus::send(*window, bus::Message{bus::Kind::Close, 0, 0, {}});
    }
}

}  // namespace lodestack::corvath
