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

// Reads [offset, offset + length) of disc.img into the verifier, honouring faults.
Result<void> readBack(const std::filesystem::path& imageFile, std::uint64_t offset,
                      std::uint64_t length, const simdev::DriveFaults& faults,
                      const std::function<Result<void>(std::span<const std::byte>)>& consume,
                      const ByteProgress& progress);

}  // namespace lodestack::recorder::sim
