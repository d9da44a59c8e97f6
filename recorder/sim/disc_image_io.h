#pragma once
// Block I/O on a virtual drive's disc.img with the drive's faults applied:
// unreadable ranges fail, stalled ranges hang first, a write may stop part way.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>

#include "platform/result.h"
#include "platform/virtual/drive_faults.h"
#include "recorder/image/image_stream.h"
#include "recorder/recorder.h"

namespace lodestack::recorder::sim {

// Called with (bytes done, bytes in all) whenever the whole percent changes.
using ByteProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

struct WritePlan {
    std::uint64_t offset = 0;    // where the track starts in disc.img
    bool emulate = false;        // pull the stream, record nothing
    std::uint32_t paceKBps = 0;  // 0: as fast as the machine allows
    std::optional<int> failAtPercent;
};

// Streams the image into disc.img. Returns the bytes that reached the file, also
// when it fails (a failed write still leaves them on the disc).
struct WriteOutcome {
    std::uint64_t bytesWritten = 0;
    Result<void> result;
};
WriteOutcome writeImage(const std::filesystem::path& imageFile, image::ImageStream& stream,
                        const WritePlan& plan, const ByteProgress& progress);

struct ReadBackPlan {
    std::uint64_t offset = 0;      // where the track starts in disc.img
    std::uint64_t length = 0;      // bytes in the track
    std::uint64_t pieceAlign = 1;  // every piece but the last is a multiple of this
};

// Checks one piece of the track as read back; `start` counts from the track's start.
// Called from two threads at once for different pieces, in no fixed order.
using PieceCheck =
    std::function<Result<void>(std::uint64_t start, std::span<const std::byte> bytes)>;

// Reads the track back from disc.img, honouring faults, and checks every piece; a second
// thread reads and checks beside the caller's. The result is the first failure in disc
// order (a fault, a read error, a disc shorter than the track, a failed check), and every
// piece before it has been checked. Progress counts the bytes checked from the track's
// start and is reported on the calling thread.
Result<void> readBack(const std::filesystem::path& imageFile, const ReadBackPlan& plan,
                      const simdev::DriveFaults& faults, const PieceCheck& check,
                      const ByteProgress& progress);

}  // namespace lodestack::recorder::sim
