#pragma once
// The message bus that stands in for top-level windows and SendMessage: every
// receiving window is an endpoint (a Unix socket plus a title file) in the
// per-user runtime folder; sending is synchronous (request frame, reply frame).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lodestack::bus {

using Handle = std::uint32_t;

enum class Kind : std::uint32_t {
    Close = 16,
    CopyData = 74,
    SysCommand = 274,
    DeviceChange = 537,
};

inline constexpr std::uint64_t kScRestore = 0xF120;       // SysCommand wParam
inline constexpr std::uint64_t kDeviceArrival = 0x8000;   // DeviceChange wParam
inline constexpr std::uint32_t kFrameMagic = 0x314D534C;  // "LSM1"
inline constexpr std::size_t kMaxPayload = 1024 * 1024;

struct Message {
    Kind kind = Kind::CopyData;
    std::uint64_t wParam = 0;
    std::uint64_t tag = 0;  // dwData
    std::string payload;
};

// The runtime folder: $LODESTACK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/lodestack, else
// /tmp/lodestack-<uid>; created 0700, refused when another user owns it or others
// can enter it.
Result<std::filesystem::path> runtimeFolder();

std::string formatHandle(Handle handle);                   // "0x%08X"
std::optional<Handle> parseHandle(std::string_view text);  // "0x..." hex or decimal

// A live endpoint whose title equals the text exactly; stale files are removed.
std::optional<Handle> findWindow(std::string_view title);
// The same, trying tryFirst before the others: a sender that reports to one window
// for a whole run finds it again without listing the folder or probing its socket
// while its kept connection is open.
std::optional<Handle> findWindow(std::string_view title, std::optional<Handle> tryFirst);
bool windowExists(Handle handle);
std::optional<std::string> windowTitle(Handle handle);

// Synchronous send; 0 when the receiver is gone or closes without replying.
std::int64_t send(Handle handle, const Message& message);
// Device-change frame (wParam kDeviceArrival, payload [deviceId]) to every endpoint.
void broadcastDeviceChange(std::string_view deviceId);

// Copy-data payloads: u32 count, then per string u32 byte length and the bytes.
std::string encodeStrings(const std::vector<std::string>& strings);
std::optional<std::vector<std::string>> decodeStrings(std::string_view payload);
Message copyData(const std::vector<std::string>& strings, std::uint64_t tag = 0);

using Handler = std::function<std::int64_t(const Message&)>;

namespace detail {
class ConnectionSet;
}

// A receiving window. Owned by one thread; the console tools poll it, the Qt
// adapter watches its descriptors with QSocketNotifiers. A sender may keep its
// connection for many messages; every connection is read without blocking.
class Endpoint {
public:
    static Result<std::unique_ptr<Endpoint>> open(std::string_view title);
    ~Endpoint();
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    Handle handle() const { return m_handle; }
    int fd() const { return m_listenFd; }
    const std::string& title() const { return m_title; }
    Result<void> setTitle(std::string_view title);  // replaces the title file atomically

    // Waits up to timeoutMs (-1: no limit) for new connections or frames and
    // answers every whole frame with the handler's result; false when nothing
    // arrived. A malformed, oversized or foreign frame ends its connection; a
    // sender stalled for 5 s is dropped.
    bool serveOne(const Handler& handler, int timeoutMs);

    // For event-loop adapters: the open connections behind fd().
    detail::ConnectionSet& connections() { return *m_connections; }

    // Tests only: the uid whose peers are accepted (default: our own).
    void setAcceptedUidForTesting(unsigned uid);

private:
    Endpoint(Handle handle, int listenFd, std::filesystem::path folder, std::string title);
    int pollTimeout(int timeoutMs) const;

    Handle m_handle;
    int m_listenFd;
    std::filesystem::path m_folder;
    std::string m_title;
    std::unique_ptr<detail::ConnectionSet> m_connections;
};

}  // namespace lodestack::bus
