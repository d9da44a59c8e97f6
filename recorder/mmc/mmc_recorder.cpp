/*
 * Implements Recorder over a drive grabbed through libburn, along with libburn's process-wide
 * start and finish; libburn must be initialised through startMmc before any drive is opened. Most
 * operations first check that the drive is still held (requireDrive) and that a disc is present
 * (discStatus), then end through ok or failure. Both drain libburn's messages into the log and set
 * the last status, and failure adds the last serious libburn message to the error text. Writes go
 * through a BurnJob, and verification reads the disc back in 64 KiB chunks into a
 * ChecksumVerifier. After eject the drive is released, and every call that checks for it fails
 * with NotReady.
 */
#include "recorder/mmc/mmc_recorder.h"

#include <libburn/libburn.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/disc_types.h"
#include "recorder/image/block_checksums.h"
#include "recorder/mmc/burn_job.h"
#include "recorder/mmc/libburn_messages.h"
#include "recorder/mmc/profile_map.h"

namespace lodestack::recorder::mmc {

namespace {

constexpr std::string_view kStdioPrefix = "stdio:";
constexpr std::size_t kReadChunk = 64 * 1024;

// The drive's fields are fixed-width and space-padded, possibly with no terminator. strnlen bounds
// the read, and trailing spaces are cut, so "ABC  " becomes "ABC".
std::string trimmed(const char* text, std::size_t width) {
    std::string value(text, strnlen(text, width));
    while (!value.empty() && value.back() == ' ') {
        value.pop_back();
    }
    return value;
}

// libburn wants "stdio:<path>" or the address it derives from a device file.
Result<std::string> libburnAddress(std::string_view deviceId) {
    // stdio pseudo-drive addresses pass through unchanged; anything else is a device file path
    // that libburn converts to its own address.
    if (deviceId.starts_with(kStdioPrefix)) {
        return std::string(deviceId);
    }
    std::string path(deviceId);
    std::vector<char> address(BURN_DRIVE_ADR_LEN, '\0');
    if (burn::burn_drive_convert_fs_adr(path.data(), address.data()) <= 0) {
        return recorderError(Exception::NoDevice, path + " is not a recorder drive");
    }
    return std::string(address.data());
}

class MmcRecorder final : public Recorder {
public:
    MmcRecorder(std::string deviceId, burn::burn_drive_info* info, ProgressCallback progress,
                RecorderLog& log)
        : m_deviceId(std::move(deviceId)),
          m_info(info),
          m_drive(info->drive),
          m_progress(std::move(progress)),
          m_messages(log) {}

    // Destruction releases the drive without ejecting the disc.
    ~MmcRecorder() override { release(false); }

    const std::string& deviceId() const override { return m_deviceId; }

    Result<DeviceInfo> identify() override {
        if (auto grabbed = requireDrive("identify"); !grabbed) {
            return grabbed.error();
        }
        // The buffer size is multiplied by 1024 to give bytes.
        return ok("identify", DeviceInfo{trimmed(m_info->vendor, sizeof m_info->vendor),
                                         trimmed(m_info->product, sizeof m_info->product),
                                         trimmed(m_info->revision, sizeof m_info->revision),
                                         static_cast<std::uint64_t>(m_info->buffer_size) * 1024});
    }

    int discType() override {
        // Returning an int leaves no room for an error, so a released drive answers -1.
        if (m_drive == nullptr) {
            return -1;
        }
        // An empty tray is a valid answer here rather than a failure, unlike in discStatus.
        const burn::burn_disc_status status = waitForDiscStatus();
        if (status == burn::BURN_DISC_EMPTY) {
            m_messages.drain("disc type: empty");
            return media::kDiscTypeEmpty;
        }
        int profile = 0;
        char name[80] = {};
        if (burn::burn_disc_get_profile(m_drive, &profile, name) <= 0) {
            m_messages.drain("disc type: no answer");
            return -1;
        }
        const int type = discTypeOfProfile(profile);
        m_messages.drain("disc type: profile " + std::to_string(profile) + " (" + name + ") -> " +
                         std::to_string(type));
        return type;
    }

    Result<std::uint64_t> usedSpace() override {
        auto status = discStatus("used space");
        if (!status) {
            return status.error();
        }
        // A blank disc uses nothing, without asking the drive further.
        if (*status == burn::BURN_DISC_BLANK) {
            return ok("used space", std::uint64_t{0});
        }
        int capacity = 0;
        // On an appendable disc, used space is the next writable address in blocks times the block
        // size. If that address is unknown, or the disc is not appendable, the read capacity is
        // used instead.
        if (*status == burn::BURN_DISC_APPENDABLE) {
            auto track = trackInformation(kNextWritableTrack);
            if (track && track->nextWritableAddressValid) {
                return ok("used space",
                          std::uint64_t{track->nextWritableAddress} * image::kBlockSize);
            }
        }
        if (burn::burn_get_read_capacity(m_drive, &capacity, 0) <= 0) {
            return failure("used space", Exception::ReadFailed, "the read capacity is unknown");
        }
        return ok("used space", std::uint64_t(capacity) * image::kBlockSize);
    }

    Result<std::uint64_t> freeSpace() override {
        auto status = discStatus("free space");
        if (!status) {
            return status.error();
        }
        // A negative answer from libburn is reported as no space.
        const off_t space = burn::burn_disc_available_space(m_drive, nullptr);
        return ok("free space", static_cast<std::uint64_t>(space < 0 ? 0 : space));
    }

    Result<bool> isDiscBlank() override {
        auto status = discStatus("blank");
        if (!status) {
            return status.error();
        }
        return ok("blank", *status == burn::BURN_DISC_BLANK);
    }

    Result<TrackInfo> trackInformation(int track) override {
        auto status = discStatus("track information");
        if (!status) {
            return status.error();
        }
        // Only the next writable track (kNextWritableTrack) can be asked; any other number is
        // refused.
        if (track != kNextWritableTrack) {
            return failure("track information", Exception::InvalidRequest,
                           "only the next writable track (255) can be asked");
        }
        WriteOptions none;
        // The job is built only for its write options, which the address query needs; its
        // destructor frees them on return.
        BurnJob job(m_drive, none, m_underrunProtection, m_powerCalibration);
        int lba = 0;
        int nwa = 0;
        const int valid = burn::burn_disc_track_lba_nwa(m_drive, job.options(), 0, &lba, &nwa);
        TrackInfo info;
        info.nextWritableAddressValid = valid > 0;
        // The address counts only when libburn says it is valid and it is positive; otherwise it
        // is 0.
        info.nextWritableAddress = valid > 0 && nwa > 0 ? static_cast<std::uint32_t>(nwa) : 0;
        // Whole blocks only: the remainder of the byte count is dropped.
        info.freeBlocks =
            static_cast<std::uint64_t>(burn::burn_disc_available_space(m_drive, nullptr)) /
            image::kBlockSize;
        return ok("track information", info);
    }

    Result<DiscInfo> discInformation() override {
        auto status = discStatus("disc information");
        if (!status) {
            return status.error();
        }
        DiscInfo info;
        // Any status outside blank, appendable and full becomes Other.
        info.status = *status == burn::BURN_DISC_BLANK        ? DiscStatus::Blank
                      : *status == burn::BURN_DISC_APPENDABLE ? DiscStatus::Appendable
                      : *status == burn::BURN_DISC_FULL       ? DiscStatus::Complete
                                                              : DiscStatus::Other;
        info.erasable = burn::burn_disc_erasable(m_drive) != 0;
        return ok("disc information", info);
    }

    Result<WriteModes> probeWriteModes() override {
        auto status = discStatus("write modes");
        if (!status) {
            return status.error();
        }
        burn::burn_multi_caps* caps = nullptr;
        // BURN_WRITE_NONE asks for the capabilities without choosing a write type. The caps are
        // freed once copied.
        if (burn::burn_disc_get_multi_caps(m_drive, burn::BURN_WRITE_NONE, &caps, 0) < 0 ||
            caps == nullptr) {
            return failure("write modes", Exception::NotSupported, "the drive names no write mode");
        }
        WriteModes modes{caps->might_do_tao != 0, caps->might_do_sao != 0, caps->might_do_raw != 0,
                         false};
        burn::burn_disc_free_multi_caps(&caps);
        return ok("write modes", modes);
    }

    Result<void> setSpeeds(std::uint32_t readKBps, std::uint32_t writeKBps) override {
        if (auto grabbed = requireDrive("set speeds"); !grabbed) {
            return grabbed;
        }
        // libburn takes 0 as "the highest"; 65535 is how callers ask for it.
        const int read = readKBps >= kHighestReadSpeed ? 0 : static_cast<int>(readKBps);
        // The write speed goes to libburn exactly as given.
        burn::burn_drive_set_speed(m_drive, read, static_cast<int>(writeKBps));
        return ok("set speeds");
    }

    Result<Speeds> speeds() override {
        if (auto grabbed = requireDrive("get speeds"); !grabbed) {
            return grabbed.error();
        }
        const int read = burn::burn_drive_get_read_speed(m_drive);
        const int write = burn::burn_drive_get_write_speed(m_drive);
        // A write speed of zero or less is treated as no answer, while a missing read speed
        // becomes 0.
        if (write <= 0) {
            return failure("get speeds", Exception::NotSupported,
                           "the drive reports no write speed");
        }
        return ok("get speeds", Speeds{static_cast<std::uint32_t>(read > 0 ? read : 0),
                                       static_cast<std::uint32_t>(write)});
    }

    Result<void> testUnitReady() override {
        auto status = discStatus("test unit ready");
        // Ready here means the drive is still held and a disc is present.
        return status ? Result<void>{} : Result<void>{status.error()};
    }

    Result<UnderrunProtection> underrunProtection() override {
        if (auto grabbed = requireDrive("get underrun protection"); !grabbed) {
            return grabbed.error();
        }
        // The stored setting is returned, not a value read from the drive; it takes effect when
        // the next BurnJob is built.
        return ok("get underrun protection", UnderrunProtection{m_underrunProtection, true});
    }

    Result<void> setUnderrunProtection(bool on) override {
        // Nothing reaches the drive now, so this succeeds even after eject.
        m_underrunProtection = on;
        return ok("set underrun protection");
    }

    Result<void> sendPowerCalibration() override {
        // libburn calibrates at the start of the write when asked to.
        m_powerCalibration = true;
        return ok("power calibration");
    }

    Result<void> writeTrackAtOnce(image::ImageStream& image, const WriteOptions& options) override;

    Result<void> closeSession() override {
        // libburn closes the session at the end of the track-at-once write.
        return ok("close session");
    }

    Result<void> verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                        std::uint32_t startBlock) override;

    Result<void> eject() override {
        if (auto grabbed = requireDrive("eject"); !grabbed) {
            return grabbed;
        }
        // The drive and its info are freed, so requireDrive fails from here on.
        release(true);
        return ok("eject");
    }

private:
    // After the first call m_drive is null, so the destructor after an eject does nothing.
    void release(bool eject) {
        if (m_drive != nullptr) {
            burn::burn_drive_release(m_drive, eject ? 1 : 0);
            burn::burn_drive_info_free(m_info);
            m_drive = nullptr;
            m_info = nullptr;
        }
    }

    burn::burn_disc_status waitForDiscStatus() {
        burn::burn_disc_status status = burn::burn_disc_get_status(m_drive);
        // Polls up to 50 times, 100 ms apart (about five seconds), while the disc is unready. The
        // last status is returned even if it is still unready.
        for (int i = 0; i < 50 && status == burn::BURN_DISC_UNREADY; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            status = burn::burn_disc_get_status(m_drive);
        }
        return status;
    }

    Result<void> requireDrive(const char* call) {
        if (m_drive == nullptr) {
            return failure(call, Exception::NotReady, "the drive has been ejected");
        }
        return {};
    }

    Result<burn::burn_disc_status> discStatus(const char* call) {
        if (auto grabbed = requireDrive(call); !grabbed) {
            return grabbed.error();
        }
        const burn::burn_disc_status status = waitForDiscStatus();
        // An empty tray and a disc still unready after the wait both count as no disc.
        if (status == burn::BURN_DISC_EMPTY || status == burn::BURN_DISC_UNREADY) {
            return failure(call, Exception::NotReady, "no disc");
        }
        return status;
    }

    // A success clears the last status, so a stale failure code is not left behind.
    Result<void> ok(const char* call) {
        m_messages.drain(std::string(call) + ": ok");
        setLastStatus({});
        return {};
    }
    template <class T>
    Result<T> ok(const char* call, T value) {
        m_messages.drain(std::string(call) + ": ok");
        setLastStatus({});
        return value;
    }

    Error failure(const char* call, Exception exception, const std::string& what) {
        // The message becomes "<device>: <what> (<libburn text>)", and the parenthesis is left out
        // when libburn queued nothing serious.
        const LibburnMessage last = m_messages.drain(std::string(call) + ": failed: " + what);
        setLastStatus({last.code, last.osErrno});
        std::string message = m_deviceId + ": " + what;
        if (!last.text.empty()) {
            message += " (" + last.text + ")";
        }
        return recorderError(exception, message);
    }

    void notify(ProgressEvent event, std::uint64_t first, std::uint64_t second) const {
        // The progress callback is optional.
        if (m_progress) {
            m_progress(event, first, second);
        }
    }

    std::string m_deviceId;
    burn::burn_drive_info* m_info;
    burn::burn_drive* m_drive;
    ProgressCallback m_progress;
    LibburnMessages m_messages;
    bool m_underrunProtection = false;
    bool m_powerCalibration = false;
};

Result<void> MmcRecorder::writeTrackAtOnce(image::ImageStream& image, const WriteOptions& options) {
    // The call name tells test writes apart in the log.
    const char* call = options.emulate ? "track at once (test write)" : "track at once";
    if (auto status = discStatus(call); !status) {
        return status.error();
    }
    // The underrun protection and power calibration flags are read at this point, so earlier set
    // calls apply to this write.
    BurnJob job(m_drive, options, m_underrunProtection, m_powerCalibration);
    if (auto built = job.addTrack(image); !built) {
        return failure(call, Exception::DeviceError, built.error().message);
    }
    if (auto checked = job.precheck(); !checked) {
        return failure(call, Exception::NotSupported, checked.error().message);
    }
    auto written = job.run([this](std::uint64_t total, std::uint64_t done) {
        notify(ProgressEvent::Write, total, done);
    });
    if (!written) {
        // run reports Exception numbers as its error codes, so the cast recovers the kind of
        // failure.
        const auto exception = static_cast<Exception>(written.error().code);
        return failure(call, exception, written.error().message);
    }
    return ok(call);
}

Result<void> MmcRecorder::verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                                 std::uint32_t startBlock) {
    if (auto status = discStatus("verify"); !status) {
        return status.error();
    }
    image::ChecksumVerifier verifier(checksums);
    std::vector<char> buffer(kReadChunk);
    std::uint64_t done = 0;
    std::uint64_t lastPercent = ~0ull;
    // Reading starts at startBlock's byte offset and covers exactly imageSize bytes.
    const std::uint64_t start = std::uint64_t{startBlock} * image::kBlockSize;
    while (done < imageSize) {
        // Example: 150,000 bytes are read as 65536, 65536 and then 18928.
        const std::uint64_t want = std::min<std::uint64_t>(kReadChunk, imageSize - done);
        off_t got = 0;
        // A short read counts as a failure just like a refused one.
        if (burn::burn_read_data(m_drive, static_cast<off_t>(start + done), buffer.data(),
                                 static_cast<off_t>(want), &got, 2) <= 0 ||
            static_cast<std::uint64_t>(got) != want) {
            return failure(
                "verify", Exception::ReadFailed,
                "cannot read block " + std::to_string((start + done) / image::kBlockSize));
        }
        auto bytes = std::as_bytes(std::span(buffer.data(), static_cast<std::size_t>(want)));
        if (auto fed = verifier.feed(bytes); !fed) {
            return failure("verify", Exception::Miscompare, fed.error().message);
        }
        done += want;
        // imageSize is nonzero inside the loop, so the division is defined. As with writing, a
        // report goes out only when the percentage changes.
        if (done * 100 / imageSize != lastPercent) {
            lastPercent = done * 100 / imageSize;
            notify(ProgressEvent::Verify, done, imageSize);
        }
    }
    // An image of zero bytes skips the loop, so finish alone decides the result.
    if (auto finished = verifier.finish(); !finished) {
        return failure("verify", Exception::Miscompare, finished.error().message);
    }
    return ok("verify");
}

}  // namespace

Result<void> startMmc(RecorderLog& log) {
    // If libburn cannot start, no drive can be used, so this is reported as a device error.
    if (burn::burn_initialize() <= 0) {
        log.write("libburn: cannot start");
        return recorderError(Exception::DeviceError, "libburn cannot start");
    }
    // Messages go to the recorder log, not to the writer's console.
    char never[] = "NEVER";
    char note[] = "NOTE";
    char prefix[] = "libburn: ";
    // Messages of severity NOTE and above are queued for LibburnMessages::drain, and NEVER stops
    // libburn from printing any of them itself.
    burn::burn_msgs_set_severities(note, never, prefix);
    burn::burn_set_signal_handling(nullptr, nullptr, 2);
    int major = 0, minor = 0, micro = 0;
    // The running libburn version goes into the log at start.
    burn::burn_version(&major, &minor, &micro);
    log.write("libburn " + std::to_string(major) + "." + std::to_string(minor) + "." +
              std::to_string(micro) + " started");
    return {};
}

void finishMmc() {
    // The counterpart of startMmc.
    burn::burn_finish();
}

Result<std::unique_ptr<Recorder>> openMmcRecorder(std::string_view deviceId,
                                                  ProgressCallback progress, RecorderLog& log) {
    auto address = libburnAddress(deviceId);
    if (!address) {
        log.write("open " + std::string(deviceId) + ": failed: " + address.error().message);
        return address.error();
    }
    burn::burn_drive_info* info = nullptr;
    // The address is scanned and grabbed in one call; on success info holds the drive and its
    // descriptive fields.
    const int grabbed = burn::burn_drive_scan_and_grab(&info, address->data(), 1);
    LibburnMessages messages(log);
    const LibburnMessage last = messages.drain("open " + std::string(deviceId) + " (" + *address +
                                               "): " + (grabbed > 0 ? "ok" : "failed"));
    if (grabbed <= 0 || info == nullptr) {
        std::string why = std::string(deviceId) + " cannot be opened";
        if (!last.text.empty()) {
            why += " (" + last.text + ")";
        }
        // A result of 0 is read as no drive found, and a negative result as the drive being busy.
        return recorderError(grabbed == 0 ? Exception::NoDevice : Exception::DeviceBusy, why);
    }
    // The grabbed info passes to the recorder, which frees it in release().
    return std::unique_ptr<Recorder>(
        std::make_unique<MmcRecorder>(std::string(deviceId), info, std::move(progress), log));
}

}  // namespace lodestack::recorder::mmc
