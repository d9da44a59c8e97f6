/*
 * Runs an Endpoint's serve loop on a background thread while a test sends from its own thread.
 * Each Message handed in is recorded under the mutex and answered with the fixed value, and
 * received() returns a copy of the record. The thread starts in the constructor and stops in the
 * destructor. openEndpoint turns a failed Endpoint::open into a null pointer.
 */
#pragma once
// A receiver that serves its endpoint on its own thread while a test sends.

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/bus/bus.h"

namespace lodestack::bus::testing {

class ServingThread {
public:
    // m_thread is declared last, so it starts only after the endpoint, answer, stop flag, mutex
    // and vector that serve() uses have all been built.
    ServingThread(std::unique_ptr<Endpoint> endpoint, std::int64_t answer)
        : m_endpoint(std::move(endpoint)), m_answer(answer), m_thread([this] { serve(); }) {}
    ~ServingThread() {
        // The flag is read only between serveOne calls, so join waits for the call in progress to
        // return.
        m_stop = true;
        m_thread.join();
    }

    Handle handle() const { return m_endpoint->handle(); }
    std::vector<Message> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve() {
        const Handler record = [this](const Message& message) {
            std::lock_guard lock(m_mutex);
            m_received.push_back(message);
            return m_answer;
        };
        while (!m_stop) {
            m_endpoint->serveOne(record, 20);
        }
    }

    std::unique_ptr<Endpoint> m_endpoint;
    std::int64_t m_answer;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<Message> m_received;
    std::thread m_thread;
};

inline std::unique_ptr<Endpoint> openEndpoint(std::string_view title) {
    auto endpoint = Endpoint::open(title);
    if (!endpoint) {
        return nullptr;
    }
    return std::move(endpoint.value());
}

}  // namespace lodestack::bus::testing
