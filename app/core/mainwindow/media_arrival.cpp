/*
 * Recognises media-arrival messages and hands the drive they name to a waiting callback. isArrival
 * filters on kind and code, mediaArrivalDrive decodes the payload and checks that its single field
 * names an optical drive, and MediaArrival::handle answers the message and calls the callback when
 * both checks hold.
 */
#include "app/core/mainwindow/media_arrival.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace lodestack::corvath {

namespace {

constexpr std::string_view kRealDrivePrefix = "/dev/sr";
constexpr std::string_view kVirtualDrivePrefix = "sim:";

// "/dev/sr0" and "sim:a" pass; "/dev/sr", "/dev/srx", "/dev/sda" and a bare "sim:" do not.
bool isOpticalDrive(std::string_view id) {
    if (id.starts_with(kRealDrivePrefix)) {
        const auto number = id.substr(kRealDrivePrefix.size());
        return !number.empty() && std::all_of(number.begin(), number.end(),
                                              [](unsigned char c) { return std::isdigit(c) != 0; });
    }
    return id.starts_with(kVirtualDrivePrefix) && id.size() > kVirtualDrivePrefix.size();
}

bool isArrival(const bus::Message& message) {
    return message.kind == bus::Kind::DeviceChange && message.wParam == bus::kDeviceArrival;
}

}  // namespace

std::optional<std::string> mediaArrivalDrive(const bus::Message& message) {
    if (!isArrival(message)) {
        return std::nullopt;
    }
    const auto fields = bus::decodeStrings(message.payload);
    if (!fields || fields->size() != 1 || !isOpticalDrive(fields->front())) {
        return std::nullopt;
    }
    return fields->front();
}

std::int64_t MediaArrival::handle(const bus::Message& message) const {
    if (!isArrival(message)) {
        return 0;
    }
    // An arrival whose payload names no optical drive, or that comes while no callback is set, is
    // still answered 1.
    if (const auto drive = mediaArrivalDrive(message); drive && m_callback) {
        // A copy: the callback usually clears itself when the wait ends.
        const auto callback = m_callback;
        callback(*drive);
    }
    return 1;
}

}  // namespace lodestack::corvath
