#pragma once
// Faults a virtual drive injects into reads of its disc image: ranges of bytes that
// cannot be read, and ranges where the drive stops answering until the read is
// cancelled. The device opener takes them from the drive's drive.ini.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "discfs/device/block_device.h"

namespace lodestack::discfs {

enum class ReadFault { None, Unreadable, Stalled };

struct ReadFaultAnswer {
    ReadFault fault = ReadFault::None;
    // Stalled: the drive answers after this long, unless the read is cancelled first.
    std::chrono::milliseconds stallFor{0};
};

class ReadFaults {
public:
    virtual ~ReadFaults() = default;
    // The fault a read of [offset, offset + length) meets; asked at every read, so an
    // implementation may follow faults that change while the disc is being read.
    virtual ReadFaultAnswer faultFor(std::uint64_t offset, std::uint64_t length) const = 0;
};

// Fixed byte ranges [begin, end), each with its fault; the first range a read
// overlaps decides.
struct FaultRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
    ReadFaultAnswer answer;
};

class RangeReadFaults : public ReadFaults {
public:
    explicit RangeReadFaults(std::vector<FaultRange> ranges) : m_ranges(std::move(ranges)) {}
    ReadFaultAnswer faultFor(std::uint64_t offset, std::uint64_t length) const override;

private:
    std::vector<FaultRange> m_ranges;
};

// A device whose reads meet the given faults. An unreadable range fails with EIO; a
// stalled read waits its time and then reads, or fails when cancelPendingRead comes first.
std::shared_ptr<BlockDevice> withReadFaults(std::shared_ptr<BlockDevice> device,
                                            std::shared_ptr<const ReadFaults> faults);

}  // namespace lodestack::discfs
