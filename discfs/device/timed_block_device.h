#pragma once
// Reads that give up on a stalled drive instead of hanging the program: each read
// runs on a reader thread while the caller checks for it a fixed number of times,
// pausing between checks. A read still unfinished after the last check is
// abandoned: the device is asked to cancel it and the caller gets an error. The
// abandoned read keeps its own buffer, so it cannot touch a later read's bytes.
// A device that cannot stall (an image file) is read directly.

#include <chrono>
#include <memory>

#include "discfs/device/block_device.h"

namespace lodestack::discfs {

struct TimedReadPolicy {
    int polls = 10;
    std::chrono::milliseconds pause{100};
};

class TimedBlockDevice : public BlockDevice {
public:
    explicit TimedBlockDevice(std::shared_ptr<BlockDevice> device, TimedReadPolicy policy = {});
    ~TimedBlockDevice() override;
    TimedBlockDevice(const TimedBlockDevice&) = delete;
    TimedBlockDevice& operator=(const TimedBlockDevice&) = delete;

    std::uint64_t size() const override;
    std::string name() const override;
    // One caller at a time.
    Result<void> read(std::uint64_t offset, std::span<std::byte> out) override;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    TimedReadPolicy m_policy;
};

}  // namespace lodestack::discfs
