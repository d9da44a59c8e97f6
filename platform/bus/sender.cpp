// Synchronous sending: one connection per request, waiting for the reply as long
// as the receiver lives (it may be showing a dialog); its death ends the wait.
#include "platform/bus/bus.h"
#include "platform/bus/endpoint_files.h"
#include "platform/bus/local_delivery.h"
#include "platform/bus/socket_io.h"
#include "platform/bus/wire.h"

namespace lodestack::bus {

namespace {

std::int64_t sendThroughSocket(const std::filesystem::path& socket, const Message& message) {
    auto connection = detail::connectSocket(socket);
    if (!connection) {
        return 0;
    }
    const std::string request = detail::encodeRequest(message);
    if (!detail::writeAll(connection->get(), request.data(), request.size())) {
        return 0;
    }
    detail::ReplyBytes reply;
    if (!detail::readExact(connection->get(), reply.data(), reply.size())) {
        return 0;
    }
    return detail::decodeReply(reply).value_or(0);
}

}  // namespace

std::int64_t send(Handle handle, const Message& message) {
    if (message.payload.size() > kMaxPayload) {
        return 0;
    }
    if (auto local = detail::deliverLocally(handle, message)) {
        return *local;
    }
    const auto folder = runtimeFolder();
    if (!folder) {
        return 0;
    }
    return sendThroughSocket(detail::socketPath(*folder, handle), message);
}

void broadcastDeviceChange(std::string_view deviceId) {
    const auto folder = runtimeFolder();
    if (!folder) {
        return;
    }
    const Message message{Kind::DeviceChange, kDeviceArrival, 0,
                          encodeStrings({std::string(deviceId)})};
    for (Handle handle : detail::listHandles(*folder, detail::kSocketSuffix)) {
        if (detail::isLive(*folder, handle)) {
            send(handle, message);
        }
    }
}

}  // namespace lodestack::bus
