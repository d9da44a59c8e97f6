/*
 * Injects faults into another device's reads. Each read asks the ReadFaults for its range. An
 * unreadable range fails with EIO without touching the inner device. A stalled range waits
 * stallFor and then reads through, unless cancelPendingRead arrives during the wait. Cancellations
 * are counted under a mutex and signalled on a condition variable.
 */
#include <cerrno>
#include <condition_variable>
#include <mutex>

#include "discfs/device/read_faults.h"

namespace lodestack::discfs {
namespace {

class FaultyBlockDevice : public BlockDevice {
public:
    FaultyBlockDevice(std::shared_ptr<BlockDevice> device, std::shared_ptr<const ReadFaults> faults)
        : m_device(std::move(device)), m_faults(std::move(faults)) {}

    std::uint64_t size() const override { return m_device->size(); }
    std::string name() const override { return m_device->name(); }
    // Always true, so a TimedBlockDevice runs these reads on its reader thread, even over an image
    // file.
    bool mayStall() const override { return true; }

    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override {
        const ReadFaultAnswer answer = m_faults->faultFor(offset, out.size());
        if (answer.fault == ReadFault::Unreadable) {
            return makeError(describe(offset, out.size()) + " is unreadable", EIO);
        }
        if (answer.fault == ReadFault::Stalled && cancelledWithin(answer.stallFor)) {
            return makeError(describe(offset, out.size()) + " stalled and was cancelled",
                             ECANCELED);
        }
        return m_device->read(offset, out);
    }

    void cancelPendingRead() override {
        std::lock_guard lock(m_mutex);
        ++m_cancellations;
        m_cancelled.notify_all();
    }

private:
    std::string describe(std::uint64_t offset, std::uint64_t length) const {
        return "reading " + std::to_string(length) + " bytes at offset " + std::to_string(offset) +
               " of " + name();
    }

    bool cancelledWithin(std::chrono::milliseconds stall) {
        std::unique_lock lock(m_mutex);
        // Only cancellations after this snapshot count, so one made before the read began does not
        // cancel it; wait_for returns false on timeout, and a zero stallFor falls through to the
        // read at once.
        const auto seen = m_cancellations;
        return m_cancelled.wait_for(lock, stall, [&] { return m_cancellations != seen; });
    }

    std::shared_ptr<BlockDevice> m_device;
    std::shared_ptr<const ReadFaults> m_faults;
    std::mutex m_mutex;
    std::condition_variable m_cancelled;
    std::uint64_t m_cancellations = 0;
};

}  // namespace

ReadFaultAnswer RangeReadFaults::faultFor(std::uint64_t offset, std::uint64_t length) const {
    const std::uint64_t end = offset + length;
    for (const auto& range : m_ranges) {
        // Half-open overlap: with a range [200, 300), a read of [190, 210) matches and one of
        // [300, 310) does not.
        if (offset < range.end && range.begin < end) {
            return range.answer;
        }
    }
    return {};
}

std::shared_ptr<BlockDevice> withReadFaults(std::shared_ptr<BlockDevice> device,
                                            std::shared_ptr<const ReadFaults> faults) {
    if (!faults) {
        return device;
    }
    return std::make_shared<FaultyBlockDevice>(std::move(device), std::move(faults));
}

}  // namespace lodestack::discfs
