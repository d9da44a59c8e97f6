#include "discfs/device/timed_block_device.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace lodestack::discfs {
namespace {

struct Request {
    std::uint64_t offset = 0;
    std::unique_ptr<std::byte[]> bytes;  // left uninitialised: the read fills it
    std::span<std::byte> buffer;
    bool done = false;
    Result<void> result;
};

}  // namespace

// Lives as long as the reader thread or the device, whichever ends last: a thread
// stuck in a read that never returns is left behind without blocking the caller.
struct TimedBlockDevice::Shared {
    std::shared_ptr<BlockDevice> device;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Request>> queue;
    bool stopping = false;

    void serve() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) {
                return;
            }
            auto request = queue.front();
            queue.pop_front();
            lock.unlock();
            Result<void> result = device->read(request->offset, request->buffer);
            lock.lock();
            request->result = std::move(result);
            request->done = true;
            changed.notify_all();
        }
    }
};

TimedBlockDevice::TimedBlockDevice(std::shared_ptr<BlockDevice> device, TimedReadPolicy policy)
    : m_shared(std::make_shared<Shared>()), m_policy(policy) {
    m_shared->device = std::move(device);
    std::thread([shared = m_shared] { shared->serve(); }).detach();
}

TimedBlockDevice::~TimedBlockDevice() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        m_shared->changed.notify_all();
    }
    // A stalled read that nobody waits for any more is let go.
    m_shared->device->cancelPendingRead();
}

std::uint64_t TimedBlockDevice::size() const {
    return m_shared->device->size();
}

std::string TimedBlockDevice::name() const {
    return m_shared->device->name();
}

Result<void> TimedBlockDevice::read(std::uint64_t offset, std::span<std::byte> out) {
    if (out.empty()) {
        return {};
    }
    if (!m_shared->device->mayStall()) {
        return m_shared->device->read(offset, out);
    }
    auto request = std::make_shared<Request>();
    request->offset = offset;
    request->bytes = std::make_unique_for_overwrite<std::byte[]>(out.size());
    request->buffer = {request->bytes.get(), out.size()};

    std::unique_lock lock(m_shared->mutex);
    m_shared->queue.push_back(request);
    m_shared->changed.notify_all();
    for (int poll = 0; poll < m_policy.polls; ++poll) {
        if (m_shared->changed.wait_for(lock, m_policy.pause, [&] { return request->done; })) {
            if (request->result) {
                std::memcpy(out.data(), request->buffer.data(), out.size());
            }
            return request->result;
        }
    }
    // Abandoned: a request still waiting is withdrawn; one being read is cancelled
    // and finishes into its own buffer, which nobody reads.
    std::erase(m_shared->queue, request);
    lock.unlock();
    m_shared->device->cancelPendingRead();
    return makeError("reading " + std::to_string(out.size()) + " bytes at offset " +
                         std::to_string(offset) + " of " + name() + " did not finish in time",
                     ETIMEDOUT);
}

}  // namespace lodestack::discfs
