#pragma once
// A window sending to itself from its own thread: the message is handed to the
// handler directly, as SendMessage does within one thread. Through the socket the
// thread would wait for a reply that only it could give.

#include <optional>

#include "platform/bus/bus.h"

namespace lodestack::bus::detail {

// The handler is called on the registering thread only.
void registerLocalReceiver(Handle handle, Handler handler);
void unregisterLocalReceiver(Handle handle);

// The handler's result, or nullopt when the window is not ours on this thread.
std::optional<std::int64_t> deliverLocally(Handle handle, const Message& message);

}  // namespace lodestack::bus::detail
