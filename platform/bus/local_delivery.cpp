/*
 * Keeps a process-wide table from handle to a handler and the thread that registered it, guarded
 * by one mutex. A send first asks deliverLocally, which runs the handler directly only when the
 * calling thread registered that handle; otherwise it returns nullopt and the sender goes through
 * the socket.
 */
#include "platform/bus/local_delivery.h"

#include <map>
#include <mutex>
#include <thread>

namespace lodestack::bus::detail {

namespace {

struct LocalReceiver {
    std::thread::id owner;
    Handler handler;
};

std::mutex& receiversMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<Handle, LocalReceiver>& receivers() {
    static std::map<Handle, LocalReceiver> table;
    return table;
}

}  // namespace

void registerLocalReceiver(Handle handle, Handler handler) {
    std::lock_guard lock(receiversMutex());
    // Registering a handle again replaces its handler and makes the calling thread its owner.
    receivers()[handle] = LocalReceiver{std::this_thread::get_id(), std::move(handler)};
}

void unregisterLocalReceiver(Handle handle) {
    std::lock_guard lock(receiversMutex());
    receivers().erase(handle);
}

std::optional<std::int64_t> deliverLocally(Handle handle, const Message& message) {
    Handler handler;
    {
        std::lock_guard lock(receiversMutex());
        const auto found = receivers().find(handle);
        if (found == receivers().end() || found->second.owner != std::this_thread::get_id()) {
            return std::nullopt;
        }
        // The handler is copied so the entry can be erased or replaced while it runs.
        handler = found->second.handler;
    }
    // Called unlocked: the handler may send again, also to itself.
    return handler ? handler(message) : 0;
}

}  // namespace lodestack::bus::detail
