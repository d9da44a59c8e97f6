/*
 * Simulates a recording drive on top of a virtual drive's saved state and disc image. Most calls
 * reload the drive state, answer from it and log one line. On success the done helper clears the
 * last status, and on failure the failed helper sets it to the exception code. A write streams the
 * image into the disc file through writeImage and then records the new used size; verify reads the
 * track back through readBack and compares it with block checksums. openSimRecorder hands out a
 * recorder only after taking the drive's writer lock. Chosen speeds and the underrun flag live
 * only in the recorder.
 */
#include "recorder/sim/sim_recorder.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/media/disc_types.h"
#include "platform/posix/file_lock.h"
#include "recorder/image/block_checksums.h"
#include "recorder/sim/disc_image_io.h"

namespace lodestack::recorder::sim {

namespace {

class SimRecorder final : public Recorder {
public:
    // m_deviceId is read from m_drive after the move; this works because m_drive is declared, and
    // so initialised, before it.
    SimRecorder(simdev::VirtualDrive drive, posix::FileLock holder, ProgressCallback progress,
                RecorderLog& log)
        : m_drive(std::move(drive)),
          m_holder(std::move(holder)),
          m_deviceId(m_drive.deviceId()),
          m_progress(std::move(progress)),
          m_log(log) {}

    const std::string& deviceId() const override { return m_deviceId; }

    // Uses load, not loadWithDisc, so the drive answers with the tray open or no disc.
    Result<DeviceInfo> identify() override {
        auto state = load("identify");
        if (!state) {
            return state.error();
        }
        return done("identify",
                    DeviceInfo{state->vendor, state->product, state->revision, state->bufferSize});
    }

    // Reads the state directly rather than through load, so a failure returns -1 with only a log
    // line and leaves the last status as it was.
    int discType() override {
        auto state = m_drive.load();
        if (!state) {
            m_log.write("disc type: no answer: " + state.error().message);
            return -1;
        }
        int type = hasDisc(*state) ? state->discType : media::kDiscTypeEmpty;
        // A drive whose answer flaps never gives the same type twice in a row.
        if (state->faults.typeFlaps && (m_typeQueries++ % 2 == 1)) {
            // The counter only moves on flapping drives. Queries 0, 2 and 4 give the real type and
            // 1 and 3 the flipped one, so a real unknown alternates unknown, empty, unknown, and
            // any other type alternates it, unknown, it.
            type =
                type == media::kDiscTypeUnknown ? media::kDiscTypeEmpty : media::kDiscTypeUnknown;
        }
        m_log.write("disc type: " + std::to_string(type));
        return type;
    }

    Result<std::uint64_t> usedSpace() override {
        auto state = loadWithDisc("used space");
        if (!state) {
            return state.error();
        }
        return done("used space", state->used);
    }

    Result<std::uint64_t> freeSpace() override {
        auto state = loadWithDisc("free space");
        if (!state) {
            return state.error();
        }
        return done("free space", freeBytes(*state));
    }

    Result<bool> isDiscBlank() override {
        auto state = loadWithDisc("blank");
        if (!state) {
            return state.error();
        }
        return done("blank", state->blank);
    }

    Result<TrackInfo> trackInformation(int track) override {
        auto state = loadWithDisc("track information");
        if (!state) {
            return state.error();
        }
        // Only the next writable track is answered; any other number is refused with
        // InvalidRequest.
        if (track != kNextWritableTrack) {
            return failed("track information",
                          recorderError(Exception::InvalidRequest,
                                        "only the next writable track (255) can be asked"));
        }
        TrackInfo info;
        info.nextWritableAddressValid = isWritable(*state);
        // Addresses count whole blocks of used bytes. The track number is 1 on an unused disc and
        // 2 once anything is recorded, and freeBlocks rounds the free bytes down.
        info.nextWritableAddress = static_cast<std::uint32_t>(state->used / image::kBlockSize);
        info.trackNumber = state->used == 0 ? 1 : 2;
        info.freeBlocks = freeBytes(*state) / image::kBlockSize;
        return done("track information", info);
    }

    Result<DiscInfo> discInformation() override {
        auto state = loadWithDisc("disc information");
        if (!state) {
            return state.error();
        }
        DiscInfo info;
        // Blank wins over a closed session, and a non-blank disc always reports one session.
        info.status = state->blank           ? DiscStatus::Blank
                      : state->sessionClosed ? DiscStatus::Complete
                                             : DiscStatus::Appendable;
        info.erasable = media::isErasableDisc(state->discType);
        info.sessions = state->blank ? 0 : 1;
        return done("disc information", info);
    }

    Result<WriteModes> probeWriteModes() override {
        auto state = loadWithDisc("write modes");
        if (!state) {
            return state.error();
        }
        // Only the third flag depends on the disc, set for CD-class discs; the others are fixed.
        const bool cd =
            media::discClassOf(state->discType, state->capacity) == media::DiscClass::Cd;
        return done("write modes", WriteModes{true, true, cd, false});
    }

    Result<void> setSpeeds(std::uint32_t readKBps, std::uint32_t writeKBps) override {
        auto state = loadWithDisc("set speeds");
        if (!state) {
            return state.error();
        }
        const auto accepted = acceptedSpeeds(*state);
        if (accepted.empty()) {
            return failed("set speeds",
                          recorderError(Exception::NotSupported,
                                        "the disc in " + m_deviceId + " accepts no write speed"));
        }
        // Like a real drive: the highest speed not above the request, else the lowest.
        auto fitting = std::find_if(accepted.rbegin(), accepted.rend(),
                                    [writeKBps](std::uint32_t s) { return s <= writeKBps; });
        // Treats the accepted list as ascending: with 1385, 2770 and 5540, a request of 4000 picks
        // 2770, and a request of 1000, below them all, picks 1385.
        m_writeKBps = fitting == accepted.rend() ? accepted.front() : *fitting;
        // The read speed is kept as asked, unchecked, and speeds reports it capped at 65535.
        m_readKBps = readKBps;
        m_log.write("set speeds: read " + std::to_string(readKBps) + " write " +
                    std::to_string(writeKBps) + " -> " + std::to_string(m_writeKBps) + " KB/s");
        setLastStatus({});
        return {};
    }

    Result<Speeds> speeds() override {
        auto state = loadWithDisc("get speeds");
        if (!state) {
            return state.error();
        }
        const auto accepted = acceptedSpeeds(*state);
        // Before any setSpeeds the write speed is the highest accepted one, or 0 when the disc
        // accepts none.
        const std::uint32_t write =
            m_writeKBps != 0 ? m_writeKBps : (accepted.empty() ? 0 : accepted.back());
        return done("get speeds", Speeds{std::min<std::uint32_t>(m_readKBps, 65535), write});
    }

    Result<void> testUnitReady() override { return readyCheck("test unit ready"); }

    Result<UnderrunProtection> underrunProtection() override {
        if (auto ready = readyCheck("get underrun protection"); !ready) {
            return ready.error();
        }
        return UnderrunProtection{m_underrunProtection, true};
    }

    Result<void> setUnderrunProtection(bool on) override {
        // Stored before the readiness check, so the setting sticks even when the check fails.
        m_underrunProtection = on;
        return readyCheck(on ? "underrun protection on" : "underrun protection off");
    }

    Result<void> sendPowerCalibration() override { return readyCheck("power calibration"); }

    Result<void> writeTrackAtOnce(image::ImageStream& image, const WriteOptions& options) override;
    Result<void> closeSession() override;
    Result<void> verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                        std::uint32_t startBlock) override;

    Result<void> eject() override {
        // Needs no disc, so it never goes through loadWithDisc.
        auto opened = m_drive.openTray();
        if (!opened) {
            return failed("eject", recorderError(Exception::DeviceError, opened.error().message));
        }
        m_log.write("eject: tray open");
        m_holder.reset();  // the disc is out: the drive is free for the next writer
        setLastStatus({});
        return {};
    }

private:
    static bool hasDisc(const simdev::DriveState& state) {
        return !state.trayOpen && state.discPresent;
    }
    static std::uint64_t freeBytes(const simdev::DriveState& state) {
        // Zero also when used reaches or passes capacity, so the unsigned subtraction never wraps:
        // capacity 100 with used 120 gives 0.
        return state.sessionClosed || state.used >= state.capacity ? 0
                                                                   : state.capacity - state.used;
    }
    static bool isWritable(const simdev::DriveState& state) {
        return !state.sessionClosed && !media::isReadOnlyDisc(state.discType) &&
               freeBytes(state) > 0;
    }
    static std::vector<std::uint32_t> acceptedSpeeds(const simdev::DriveState& state) {
        // The drive's own list when it has one, else the defaults for its disc type and capacity.
        return state.speeds.empty() ? simdev::defaultSpeeds(state.discType, state.capacity)
                                    : state.speeds;
    }

    template <class T>
    Result<T> done(const char* call, T value) {
        m_log.write(std::string(call) + ": ok");
        setLastStatus({});
        return value;
    }

    Error failed(const char* call, Error error) {
        m_log.write(std::string(call) + ": failed: exception " + std::to_string(error.code) + ": " +
                    error.message);
        // The last status carries the exception code; the error is returned for the caller to pass
        // on.
        setLastStatus({error.code, 0});
        return error;
    }

    Result<simdev::DriveState> load(const char* call) {
        auto state = m_drive.load();
        if (!state) {
            return failed(call, recorderError(Exception::DeviceError, state.error().message));
        }
        return state;
    }

    // A failed load passes through, already logged. A loaded state without a disc fails as
    // NotReady, naming the open tray or the missing disc.
    Result<simdev::DriveState> loadWithDisc(const char* call) {
        auto state = load(call);
        if (state && !hasDisc(*state)) {
            return failed(call, recorderError(Exception::NotReady,
                                              m_deviceId + (state->trayOpen ? ": the tray is open"
                                                                            : ": no disc")));
        }
        return state;
    }

    Result<void> readyCheck(const char* call) {
        auto state = loadWithDisc(call);
        if (!state) {
            return state.error();
        }
        m_log.write(std::string(call) + ": ok");
        setLastStatus({});
        return {};
    }

    void notify(ProgressEvent event, std::uint64_t first, std::uint64_t second) const {
        if (m_progress) {
            m_progress(event, first, second);
        }
    }

    Result<void> checkWritable(const simdev::DriveState& state, const image::ImageStream& image,
                               const WriteOptions& options);

    simdev::VirtualDrive m_drive;
    // Optional so eject can release the lock while the recorder lives on.
    std::optional<posix::FileLock> m_holder;
    std::string m_deviceId;
    ProgressCallback m_progress;
    RecorderLog& m_log;
    // 0 until setSpeeds picks one; writes and speeds then fall back to the highest accepted speed.
    std::uint32_t m_writeKBps = 0;
    std::uint32_t m_readKBps = kHighestReadSpeed;
    bool m_underrunProtection = false;
    // Counts discType queries, only on drives whose type flaps.
    int m_typeQueries = 0;
};

Result<void> SimRecorder::checkWritable(const simdev::DriveState& state,
                                        const image::ImageStream& image,
                                        const WriteOptions& options) {
    // Checks run in order: unwritable disc, then test-write support, then space, so the first
    // reason that applies is the one reported. For example, a 1000-byte image against 800 free
    // bytes fails with NoSpace.
    if (media::isReadOnlyDisc(state.discType) || state.sessionClosed) {
        return recorderError(
            Exception::NotSupported,
            m_deviceId + ": the disc cannot be written (" +
                std::string(media::isReadOnlyDisc(state.discType) ? "read-only disc"
                                                                  : "session closed") +
                ")");
    }
    if (options.emulate && !media::canTestWrite(state.discType)) {
        return recorderError(Exception::NotSupported,
                             m_deviceId + ": a " +
                                 std::string(media::discTypeName(state.discType)) +
                                 " disc cannot do a test write");
    }
    if (image.size() > freeBytes(state)) {
        return recorderError(Exception::NoSpace, "the image needs " + std::to_string(image.size()) +
                                                     " bytes, the disc has " +
                                                     std::to_string(freeBytes(state)) + " free");
    }
    return {};
}

Result<void> SimRecorder::writeTrackAtOnce(image::ImageStream& image, const WriteOptions& options) {
    const char* call = options.emulate ? "track at once (test write)" : "track at once";
    auto state = loadWithDisc(call);
    if (!state) {
        return state.error();
    }
    if (auto writable = checkWritable(*state, image, options); !writable) {
        return failed(call, writable.error());
    }
    WritePlan plan;
    // The track is appended right after the bytes already recorded.
    plan.offset = state->used;
    plan.emulate = options.emulate;
    // Pacing applies only when the drive emulates speed, using the chosen speed, else the highest
    // accepted; 0 writes unpaced.
    plan.paceKBps =
        state->emulateSpeed ? (m_writeKBps ? m_writeKBps : acceptedSpeeds(*state).back()) : 0;
    // Injected write failures apply only to real writes, never to test writes.
    plan.failAtPercent = options.emulate ? std::nullopt : state->faults.writeFailAtPercent;
    m_log.write(std::string(call) + ": " + std::to_string(image.size()) + " bytes at block " +
                std::to_string(plan.offset / image::kBlockSize));
    WriteOutcome outcome = writeImage(m_drive.imageFile(), image, plan,
                                      [this](std::uint64_t written, std::uint64_t total) {
                                          // Write progress goes out as (total, written), the
                                          // reverse of verify's order.
                                          notify(ProgressEvent::Write, total, written);
                                      });
    // Test writes leave bytesWritten at 0, so the state is untouched; a failed real write still
    // records what reached the disc.
    if (outcome.bytesWritten > 0) {
        // Rounded up to whole blocks: 2.5 blocks written at offset 0 set used to 3 blocks, and max
        // keeps used from shrinking.
        const std::uint64_t end = plan.offset + (outcome.bytesWritten + image::kBlockSize - 1) /
                                                    image::kBlockSize * image::kBlockSize;
        auto recorded = m_drive.update([end](simdev::DriveState& s) -> Result<void> {
            s.used = std::max(s.used, end);
            s.blank = false;
            return {};
        });
        // A failed state update replaces only a successful write, so an earlier write error is the
        // one reported.
        if (!recorded && outcome.result) {
            outcome.result = recorderError(Exception::DeviceError, recorded.error().message);
        }
    }
    if (!outcome.result) {
        return failed(call, outcome.result.error());
    }
    m_log.write(std::string(call) + ": ok");
    setLastStatus({});
    return {};
}

Result<void> SimRecorder::closeSession() {
    auto state = loadWithDisc("close session");
    if (!state) {
        return state.error();
    }
    // A blank disc has no session to close and is refused.
    if (state->blank) {
        return failed("close session",
                      recorderError(Exception::InvalidRequest, "nothing written to close"));
    }
    auto closed = m_drive.update([](simdev::DriveState& s) -> Result<void> {
        // After this freeBytes is 0 and checkWritable refuses any further write.
        s.sessionClosed = true;
        return {};
    });
    if (!closed) {
        return failed("close session",
                      recorderError(Exception::DeviceError, closed.error().message));
    }
    m_log.write("close session: ok");
    setLastStatus({});
    return {};
}

Result<void> SimRecorder::verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                                 std::uint32_t startBlock) {
    auto state = loadWithDisc("verify");
    if (!state) {
        return state.error();
    }
    const image::ChecksumVerifier verifier(checksums);
    const bool injectMismatch = state->faults.verifyFails;
    // Runs on the caller's thread and readBack's helper at once, so it only reads shared state.
    auto check = [&](std::uint64_t start, std::span<const std::byte> bytes) -> Result<void> {
        // The injected fault fails every piece ending past half the image. For a 10 MiB image that
        // is any piece whose end lies beyond 5 MiB, reported at the block at the halfway point.
        if (injectMismatch && start + bytes.size() > imageSize / 2) {
            return recorderError(Exception::Miscompare,
                                 "block " + std::to_string(imageSize / 2 / image::kBlockSize) +
                                     " differs from the image (injected fault)");
        }
        if (auto same = verifier.checkPiece(start, bytes); !same) {
            return recorderError(Exception::Miscompare, same.error().message);
        }
        return {};
    };
    m_log.write("verify: " + std::to_string(imageSize) + " bytes from block " +
                std::to_string(startBlock));
    // startBlock is widened to 64 bits before multiplying so a high block cannot overflow. Pieces
    // are sized in multiples of the verifier's range bytes.
    const ReadBackPlan plan{std::uint64_t{startBlock} * image::kBlockSize, imageSize,
                            verifier.rangeBytes()};
    auto read = readBack(m_drive.imageFile(), plan, state->faults, check,
                         [this](std::uint64_t checked, std::uint64_t total) {
                             notify(ProgressEvent::Verify, checked, total);
                         });
    // Only after a clean read-back does checkLength judge the whole length; its failure also
    // counts as a miscompare.
    if (read) {
        if (auto finished = verifier.checkLength(imageSize); !finished) {
            read = recorderError(Exception::Miscompare, finished.error().message);
        }
    }
    if (!read) {
        return failed("verify", read.error());
    }
    m_log.write("verify: ok");
    setLastStatus({});
    return {};
}

}  // namespace

// Opens the virtual drive, failing with NoDevice, then takes its writer lock without waiting.
Result<std::unique_ptr<Recorder>> openSimRecorder(std::string_view deviceId,
                                                  ProgressCallback progress, RecorderLog& log) {
    auto drive = simdev::VirtualDrive::openDevice(deviceId);
    if (!drive) {
        log.write("open " + std::string(deviceId) + ": failed: " + drive.error().message);
        return recorderError(Exception::NoDevice, drive.error().message);
    }
    // A real drive is grabbed by its writer; a virtual one is held through its lock
    // file, so a second writer cannot mix its disc into the first one's.
    auto holder = posix::FileLock::acquire(drive->folder() / simdev::kWriterLockName,
                                           posix::FileLock::Wait::Never);
    if (!holder) {
        // Only EWOULDBLOCK, the lock being held elsewhere, becomes DeviceBusy; any other lock
        // failure is a DeviceError.
        const bool busy = holder.error().code == EWOULDBLOCK;
        const std::string why =
            busy ? std::string(deviceId) + ": the drive is busy (another program is writing to it)"
                 : holder.error().message;
        log.write("open " + std::string(deviceId) + ": failed: " + why);
        return recorderError(busy ? Exception::DeviceBusy : Exception::DeviceError, why);
    }
    log.write("open " + std::string(deviceId) + ": ok");
    // The lock moves into the recorder and is held there until eject resets it.
    return std::unique_ptr<Recorder>(std::make_unique<SimRecorder>(
        std::move(*drive), std::move(*holder), std::move(progress), log));
}

}  // namespace lodestack::recorder::sim
