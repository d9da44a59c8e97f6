#include "app/restore/screen/disc_list_link.h"

#include <thread>

#include "platform/bus/bus.h"
#include "platform/launch/launch.h"

namespace lodestack::corvath {

bool DiscListLink::open() {
    if (bus::findWindow(m_title())) {
        return true;
    }
    if (!launch::launch(m_programFolder / "platterscan", "", false)) {
        return false;
    }
    // Bounded: a sibling that never shows its window must not stop the job.
    const auto until = std::chrono::steady_clock::now() + m_wait;
    while (std::chrono::steady_clock::now() < until) {
        if (bus::findWindow(m_title())) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void DiscListLink::sendStatus(int number, const std::string& title, const std::string& status) {
    const auto message = bus::copyData({std::to_string(number), title, status});
    for (int attempt = 0; attempt < kDiscStatusTries; ++attempt) {
        const auto window = bus::findWindow(m_title());
        if (!window || bus::send(*window, message) != 0) {
            return;
        }
    }
}

void DiscListLink::close() {
    if (const auto window = bus::findWindow(m_title())) {
        bus::send(*window, bus::Message{bus::Kind::Close, 0, 0, {}});
    }
}

}  // namespace lodestack::corvath
