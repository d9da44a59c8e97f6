#include "recorder/sim/disc_image_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <system_error>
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

// Reads a track back in pieces, taken in disc order by the calling thread and a helper.
// The first failure in that order is the result: a piece after it is not taken any more,
// and every piece before it is finished, so an earlier failure still wins.
class TrackReader {
public:
    TrackReader(int fd, const std::filesystem::path& file, const ReadBackPlan& plan,
                const simdev::DriveFaults& faults, const PieceCheck& check)
        : m_fd(fd),
          m_file(file),
          m_plan(plan),
          m_faults(faults),
          m_check(check),
          m_align(std::max<std::uint64_t>(plan.pieceAlign, 1)),
          m_pieceBytes(std::max<std::uint64_t>(kChunkBytes / m_align, 1) * m_align),
          m_pieceCount((plan.length + m_pieceBytes - 1) / m_pieceBytes) {}

    bool hasSeveralPieces() const { return m_pieceCount > 1; }

    // Reads and checks pieces until none is left; `checked` hears the bytes checked so far.
    void work(const std::function<void(std::uint64_t)>& checked) {
        std::unique_ptr<std::byte[]> buffer;
        for (;;) {
            const std::uint64_t index = m_nextPiece.fetch_add(1);
            if (index >= m_pieceCount || index > m_failedPiece.load()) {
                return;
            }
            if (!buffer) {
                buffer = std::make_unique_for_overwrite<std::byte[]>(m_pieceBytes);
            }
            settle(index, readPiece(index, {buffer.get(), m_pieceBytes}));
            if (checked) {
                checked(checkedBytes());
            }
        }
    }

    // The bytes from the track's start that have all been checked.
    std::uint64_t checkedBytes() {
        std::lock_guard lock(m_mutex);
        return std::min(m_checkedPieces * m_pieceBytes, m_plan.length);
    }

    Result<void> result() {
        std::lock_guard lock(m_mutex);
        return m_failure ? Result<void>(*m_failure) : Result<void>();
    }

private:
    static constexpr std::uint64_t kNoPiece = ~0ull;

    Result<void> readPiece(std::uint64_t index, std::span<std::byte> buffer) {
        const std::uint64_t start = index * m_pieceBytes;
        const auto piece =
            buffer.first(static_cast<std::size_t>(std::min(m_pieceBytes, m_plan.length - start)));
        const std::uint64_t at = m_plan.offset + start;
        if (auto fault = injectedFault(at, piece.size()); !fault) {
            return fault;
        }
        auto got = readFully(at, piece);
        if (!got) {
            return got.error();
        }
        if (*got == piece.size()) {
            return m_check(start, piece);
        }
        // The disc ends inside this piece: what came before its end is checked first.
        if (const std::size_t whole = *got / m_align * m_align; whole > 0) {
            if (auto checked = m_check(start, piece.first(whole)); !checked) {
                return checked;
            }
        }
        return recorderError(Exception::ReadFailed,
                             "the disc ends at block " +
                                 std::to_string((at + *got) / image::kBlockSize) +
                                 ", before the end of the track");
    }

    Result<void> injectedFault(std::uint64_t at, std::size_t length) {
        for (const simdev::ByteRange& range : m_faults.unreadable) {
            if (range.overlaps(at, length)) {
                const std::uint64_t bad = std::max(at, range.offset);
                return recorderError(
                    Exception::ReadFailed,
                    "unreadable sector at block " + std::to_string(bad / image::kBlockSize));
            }
        }
        if (std::any_of(
                m_faults.stalled.begin(), m_faults.stalled.end(),
                [&](const simdev::ByteRange& range) { return range.overlaps(at, length); })) {
            // One drive: a stall holds up every reader, and lasts as long as it did for one.
            std::lock_guard hold(m_stall);
            std::this_thread::sleep_for(std::chrono::milliseconds(m_faults.stallMs));
        }
        return {};
    }

    // Fewer bytes than asked only where the disc ends.
    Result<std::size_t> readFully(std::uint64_t at, std::span<std::byte> out) const {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t got =
                ::pread(m_fd, out.data() + done, out.size() - done, static_cast<off_t>(at + done));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return ioError(Exception::ReadFailed, "read failed on", m_file, errno);
            }
            if (got == 0) {
                break;
            }
            done += static_cast<std::size_t>(got);
        }
        return done;
    }

    void settle(std::uint64_t index, Result<void> outcome) {
        std::lock_guard lock(m_mutex);
        if (!outcome) {
            if (index < m_failedPiece.load()) {
                m_failedPiece = index;
                m_failure = outcome.error();
            }
            return;
        }
        m_checkedAhead.insert(index);
        while (!m_checkedAhead.empty() && *m_checkedAhead.begin() == m_checkedPieces) {
            m_checkedAhead.erase(m_checkedAhead.begin());
            ++m_checkedPieces;
        }
    }

    const int m_fd;
    const std::filesystem::path& m_file;
    const ReadBackPlan& m_plan;
    const simdev::DriveFaults& m_faults;
    const PieceCheck& m_check;
    const std::uint64_t m_align;
    const std::uint64_t m_pieceBytes;
    const std::uint64_t m_pieceCount;
    std::atomic<std::uint64_t> m_nextPiece{0};
    std::atomic<std::uint64_t> m_failedPiece{kNoPiece};
    std::mutex m_stall;
    std::mutex m_mutex;  // guards the failure and the checked pieces
    std::optional<Error> m_failure;
    std::uint64_t m_checkedPieces = 0;       // every piece before this one is checked
    std::set<std::uint64_t> m_checkedAhead;  // checked pieces past one still being read
};

// Copying a piece out of the page cache and hashing it keep one core busy; a helper taking
// pieces beside the caller nearly halves the time. Each piece is read and hashed on one core:
// handing read pieces to a hashing thread was slower, as every piece crossed caches.
std::jthread startHelper(TrackReader& reader) {
    if (!reader.hasSeveralPieces() || std::thread::hardware_concurrency() < 2) {
        return {};
    }
    try {
        return std::jthread([&reader] { reader.work({}); });
    } catch (const std::system_error&) {
        return {};  // the caller reads alone
    }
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

Result<void> readBack(const std::filesystem::path& imageFile, const ReadBackPlan& plan,
                      const simdev::DriveFaults& faults, const PieceCheck& check,
                      const ByteProgress& progress) {
    posix::UniqueFd fd(::open(imageFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        return ioError(Exception::ReadFailed, "cannot open", imageFile, errno);
    }
    ::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    PercentTicker ticker(plan.length, progress);
    ticker.update(0);
    TrackReader reader(fd.get(), imageFile, plan, faults, check);
    {
        const std::jthread helper = startHelper(reader);
        reader.work([&](std::uint64_t checked) { ticker.update(checked); });
    }
    ticker.update(reader.checkedBytes());
    return reader.result();
}

}  // namespace lodestack::recorder::sim
