#pragma once
// A receiving window for tests: an endpoint served on its own thread that keeps
// every message it gets, answering each with 1 as the main program does.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/bus/bus.h"

namespace lodestack::recorder::testing {

class BusListener {
public:
    explicit BusListener(std::string title) {
        auto endpoint = bus::Endpoint::open(title);
        if (endpoint) {
            m_endpoint = std::move(*endpoint);
            m_thread = std::thread([this] { serve(); });
        }
    }
    ~BusListener() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;

    bool isOpen() const { return m_endpoint != nullptr; }

    // Runs inside the handling of each copy-data message, while its sender waits.
    using ReportHook = std::function<void(const std::vector<std::string>&)>;
    void onCopyData(ReportHook hook) {
        std::lock_guard lock(m_mutex);
        m_hook = std::move(hook);
    }

    std::vector<bus::Message> messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    // The copy-data messages as their string lists (tool reports: sender, key,
    // item, value, value2).
    std::vector<std::vector<std::string>> copyData() const {
        std::vector<std::vector<std::string>> decoded;
        for (const bus::Message& message : messages()) {
            if (message.kind == bus::Kind::CopyData) {
                decoded.push_back(
                    bus::decodeStrings(message.payload).value_or(std::vector<std::string>{}));
            }
        }
        return decoded;
    }

    std::vector<std::string> deviceChanges() const {
        std::vector<std::string> ids;
        for (const bus::Message& message : messages()) {
            if (message.kind == bus::Kind::DeviceChange) {
                const auto strings = bus::decodeStrings(message.payload);
                ids.push_back(strings && !strings->empty() ? strings->front() : "");
            }
        }
        return ids;
    }

private:
    void serve() {
        while (!m_stop) {
            m_endpoint->serveOne(
                [this](const bus::Message& message) -> std::int64_t {
                    std::lock_guard lock(m_mutex);
                    m_messages.push_back(message);
                    if (m_hook && message.kind == bus::Kind::CopyData) {
                        m_hook(bus::decodeStrings(message.payload)
                                   .value_or(std::vector<std::string>{}));
                    }
                    return 1;
                },
                50);
        }
    }

    std::unique_ptr<bus::Endpoint> m_endpoint;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<bus::Message> m_messages;
    ReportHook m_hook;
};

}  // namespace lodestack::recorder::testing
