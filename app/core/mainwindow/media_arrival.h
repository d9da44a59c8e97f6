#pragma once
// Media arrival: a device-change message with the arrival code whose payload names
// one optical drive (a real drive /dev/srN or a virtual drive sim:<name>) reaches
// the callback a waiting job driver has set. Every arrival is answered 1.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/bus/bus.h"

namespace lodestack::corvath {

using MediaArrivalCallback = std::function<void(const std::string& deviceId)>;

// The drive that received a medium, or nullopt when the message is not a media
// arrival on an optical drive (another event, a network volume, a malformed payload).
std::optional<std::string> mediaArrivalDrive(const bus::Message& message);

class MediaArrival {
public:
    void setCallback(MediaArrivalCallback callback) { m_callback = std::move(callback); }
    void clearCallback() { m_callback = nullptr; }
    bool hasCallback() const { return static_cast<bool>(m_callback); }

    // The message result: 1 for every arrival, 0 for other device-change events.
    std::int64_t handle(const bus::Message& message) const;

private:
    MediaArrivalCallback m_callback;
};

}  // namespace lodestack::corvath
