/*
 * Collects every message that reaches a bus endpoint opened under a given title, so tests can
 * inspect the device changes it received. The constructor opens the endpoint and starts a thread
 * only if that succeeds. The thread serves one message at a time and appends each to a list under
 * a mutex, and readers take copies through messages(). The destructor raises the stop flag and
 * joins the thread.
 */
#pragma once
// A receiving window for the virtual drive's tests, which watch device changes.
// The other suites use tests/support/report_window.h; this one goes once the
// recorder/sim tests link lodestack_test_support.

#include <atomic>
#include <chrono>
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
            // The thread starts only after m_endpoint is set, because serve() dereferences it.
            m_thread = std::thread([this] { serve(); });
        }
    }
    ~BusListener() {
        // The loop checks the flag only between serveOne calls, so the join waits for the call in
        // progress to return.
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    BusListener(const BusListener&) = delete;
    BusListener& operator=(const BusListener&) = delete;

    bool isOpen() const { return m_endpoint != nullptr; }

    std::vector<bus::Message> messages() const {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::vector<std::string> deviceChanges() const {
        std::vector<std::string> ids;
        for (const bus::Message& message : messages()) {
            if (message.kind == bus::Kind::DeviceChange) {
                const auto strings = bus::decodeStrings(message.payload);
                // A device change whose payload does not decode, or decodes to no strings, is kept
                // as an empty id, so the list still has one entry per device-change message.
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
                    // Every stored message is answered with 1.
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
};

}  // namespace lodestack::recorder::testing
