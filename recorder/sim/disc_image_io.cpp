#include "recorder/sim/disc_image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "recorder/stream_end.h"

namespace lodestack::recorder::sim {

namespace {

constexpr std::size_t kChunkBytes = 1024 * 1024;

// Reports only when the whole percent moves, so the caller is not flooded.
class PercentTicker {
public:
    PercentTicker(std::uint64_t total, const ByteProgress& progress)
        : m_total(total), m_progress(progress) {}
    void update(std::uint64_t done) {
        if (!m_progress || m_total == 0) {
            return;
        }
        const std::uint64_t percent = done * 100 / m_total;
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress(done, m_total);
        }
    }

private:
    std::uint64_t m_total;
    const ByteProgress& m_progress;
    std::uint64_t m_lastPercent = ~0ull;
};

// Holds the write to the emulated disc speed (KB/s of 1000 bytes).
class Pacer {
public:
    explicit Pacer(std::uint32_t kbps) : m_kbps(kbps), m_start(std::chrono::steady_clock::now()) {}
    void after(std::uint64_t bytes) const {
        if (m_kbps == 0) {
            return;
        }
        const auto due = m_start + std::chrono::microseconds(bytes * 1000 / m_kbps);
        std::this_thread::sleep_until(due);
    }

private:
    std::uint32_t m_kbps;
    std::chrono::steady_clock::time_point m_start;
};

// The platform's error for the call, marked with the recorder's exception.
Error ioError(Exception exception, std::string_view what, const std::filesystem::path& file,
              int code) {
    return recorderError(exception, posix::ioError(what, file, code).message);
}

// The number of bytes after which a write-fail fault stops the write, in whole blocks.
std::uint64_t failPoint(const WritePlan& plan, std::uint64_t size) {
    if (!plan.failAtPercent) {
        return ~0ull;
    }
    const std::uint64_t bytes = size / 100 * static_cast<std::uint64_t>(*plan.failAtPercent) +
                                size % 100 * static_cast<std::uint64_t>(*plan.failAtPercent) / 100;
    return bytes / image::kBlockSize * image::kBlockSize;
}

}  // namespace

WriteOutcome writeImage(const std::filesystem::path& imageFile, image::ImageStream& stream,
                        const WritePlan& plan, const ByteProgress& progress) {
    WriteOutcome outcome;
    const std::uint64_t size = stream.size();
    posix::UniqueFd fd(
        plan.emulate ? -1 : ::open(imageFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    if (!plan.emulate && fd.get() < 0) {
        outcome.result = ioError(Exception::DeviceError, "cannot open", imageFile, errno);
        return outcome;
    }
    const std::uint64_t stopAt = failPoint(plan, size);
    std::vector<std::byte> buffer(kChunkBytes);
    PercentTicker ticker(size, progress);
    Pacer pacer(plan.paceKBps);
    std::uint64_t done = 0;
    ticker.update(0);
    while (done < size) {
        if (done >= stopAt) {
            outcome.result = recorderError(
                Exception::WriteFailed,
                "write error at block " + std::to_string(done / image::kBlockSize) + " of " +
                    std::to_string(size / image::kBlockSize) + " (injected fault)");
            return outcome;
        }
        const std::size_t want = static_cast<std::size_t>(
            std::min<std::uint64_t>({kChunkBytes, size - done, stopAt - done}));
        auto got = stream.read(std::span(buffer).first(want));
        if (!got) {
            outcome.result = recorderError(Exception::SourceFailed, got.error().message);
            return outcome;
        }
        if (*got == 0) {
            outcome.result = recorderError(
                Exception::SourceFailed, "the image ended after " + std::to_string(done) + " of " +
                                             std::to_string(size) + " bytes");
            return outcome;
        }
        const auto bytes = std::span<const std::byte>(buffer).first(*got);
        if (!plan.emulate) {
            if (!posix::pwriteAll(fd.get(), bytes.data(), bytes.size(), plan.offset + done)) {
                outcome.result =
                    ioError(Exception::WriteFailed, "write failed on", imageFile, errno);
                return outcome;
            }
            outcome.bytesWritten += *got;
        }
        done += *got;
        pacer.after(done);
        ticker.update(done);
    }
    outcome.result = expectStreamEnd(stream);
    if (const int code = plan.emulate ? 0 : fd.close(); code != 0 && outcome.result) {
        outcome.result = ioError(Exception::WriteFailed, "cannot close", imageFile, code);
    }
    return outcome;
}

Result<void> readBack(const std::filesystem::path& imageFile, std::uint64_t offset,
                      std::uint64_t length, const simdev::DriveFaults& faults,
                      const std::function<Result<void>(std::span<const std::byte>)>& consume,
                      const ByteProgress& progress) {
    posix::UniqueFd fd(::open(imageFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return ioError(Exception::ReadFailed, "cannot open", imageFile, errno);
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    std::vector<std::byte> buffer(kChunkBytes);
    PercentTicker ticker(length, progress);
    std::uint64_t done = 0;
    ticker.update(0);
    while (done < length) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(kChunkBytes, length - done));
        const std::uint64_t at = offset + done;
        for (const simdev::ByteRange& range : faults.unreadable) {
            if (range.overlaps(at, want)) {
                const std::uint64_t bad = std::max(at, range.offset);
                return recorderError(
                    Exception::ReadFailed,
                    "unreadable sector at block " + std::to_string(bad / image::kBlockSize));
            }
        }
        if (std::any_of(faults.stalled.begin(), faults.stalled.end(),
                        [&](const simdev::ByteRange& range) { return range.overlaps(at, want); })) {
            std::this_thread::sleep_for(std::chrono::milliseconds(faults.stallMs));
        }
        const ssize_t got = ::pread(fd.get(), buffer.data(), want, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return ioError(Exception::ReadFailed, "read failed on", imageFile, errno);
        }
        if (got == 0) {
            return recorderError(Exception::ReadFailed, "the disc ends at block " +
                                                            std::to_string(at / image::kBlockSize) +
                                                            ", before the end of the track");
        }
        if (auto consumed =
                consume(std::span<const std::byte>(buffer).first(static_cast<std::size_t>(got)));
            !consumed) {
            return consumed;
        }
        done += static_cast<std::uint64_t>(got);
        ticker.update(done);
    }
    return {};
}

}  // namespace lodestack::recorder::sim
