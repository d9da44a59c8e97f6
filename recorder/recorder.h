#pragma once
// The one interface through which the writer talks to a recorder drive, whatever
// drives it: libburn for real drives (/dev/srN), the virtual drive (sim:<name>).
// Every call answers like a recording library does: success, or an Error whose
// code is the exception number and whose message says what failed on which
// device; lastStatus() gives the status numbers of the last call.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/result.h"
#include "recorder/image/image_stream.h"
#include "recorder/recorder_log.h"

namespace lodestack::recorder {

// Exception numbers of failed calls (0 is success).
enum class Exception : long {
    None = 0,
    NoDevice = 1,        // the device does not exist or is no recorder
    DeviceBusy = 2,      // another program holds the drive
    NotReady = 3,        // tray open, no disc, drive busy
    NotSupported = 4,    // the drive or the disc cannot do this
    InvalidRequest = 5,  // an argument the drive refuses
    NoSpace = 6,         // the image does not fit on the disc
    WriteFailed = 7,
    ReadFailed = 8,
    Miscompare = 9,     // the disc differs from the image
    SourceFailed = 10,  // the image stream could not deliver its bytes
    DeviceError = 11,   // any other failure of the drive or its files
};

inline Error recorderError(Exception exception, std::string message) {
    return makeError(std::move(message), static_cast<int>(exception));
}
inline long exceptionNumber(const Error& error) {
    return error.code;
}

struct CallStatus {
    long status = 0;      // backend status (sense key, libburn code) of the last call
    int systemError = 0;  // errno of the last call
};

struct DeviceInfo {
    std::string vendor;
    std::string product;
    std::string revision;
    std::uint64_t bufferSize = 0;
};

inline constexpr int kNextWritableTrack = 255;

struct TrackInfo {
    bool nextWritableAddressValid = false;  // the flag the start address depends on
    std::uint32_t nextWritableAddress = 0;  // in blocks of 2048 bytes
    std::uint32_t trackNumber = 0;
    std::uint64_t freeBlocks = 0;
};

enum class DiscStatus { Blank, Appendable, Complete, Other };

struct DiscInfo {
    DiscStatus status = DiscStatus::Other;
    bool erasable = false;
    std::uint32_t sessions = 0;
};

struct WriteModes {
    bool trackAtOnce = false;
    bool sessionAtOnce = false;
    bool raw = false;
    bool packet = false;
};

inline constexpr std::uint32_t kHighestReadSpeed = 65535;  // KB/s: "as fast as it can"

struct Speeds {
    std::uint32_t readKBps = 0;
    std::uint32_t writeKBps = 0;
};

struct UnderrunProtection {
    bool enabled = false;
    bool supported = false;
};

// Progress events: a write reports (total bytes, written bytes), a verification
// (checked bytes, total bytes), as the writer's percent rules expect.
enum class ProgressEvent : int { Write = 12, Verify = 36 };
using ProgressCallback =
    std::function<void(ProgressEvent event, std::uint64_t first, std::uint64_t second)>;

struct WriteOptions {
    bool emulate = false;  // a test write: the laser stays off, nothing is recorded
};

class Recorder {
public:
    virtual ~Recorder() = default;

    virtual const std::string& deviceId() const = 0;
    const CallStatus& lastStatus() const { return m_lastStatus; }
    // An image file stands in for a blank disc of whatever class a job asks for.
    virtual bool writesImageFile() const { return false; }

    virtual Result<DeviceInfo> identify() = 0;
    // The disc type number, or -1 when the drive gives no answer.
    virtual int discType() = 0;
    virtual Result<std::uint64_t> usedSpace() = 0;
    virtual Result<std::uint64_t> freeSpace() = 0;
    virtual Result<bool> isDiscBlank() = 0;
    virtual Result<TrackInfo> trackInformation(int track) = 0;
    virtual Result<DiscInfo> discInformation() = 0;
    virtual Result<WriteModes> probeWriteModes() = 0;
    virtual Result<void> setSpeeds(std::uint32_t readKBps, std::uint32_t writeKBps) = 0;
    virtual Result<Speeds> speeds() = 0;
    virtual Result<void> testUnitReady() = 0;
    virtual Result<UnderrunProtection> underrunProtection() = 0;
    virtual Result<void> setUnderrunProtection(bool on) = 0;
    virtual Result<void> sendPowerCalibration() = 0;

    // Writes the whole stream as one track at the next writable address, calling
    // the progress callback with ProgressEvent::Write as the bytes go out.
    virtual Result<void> writeTrackAtOnce(image::ImageStream& image,
                                          const WriteOptions& options) = 0;
    virtual Result<void> closeSession() = 0;
    // Reads the written track back and compares every block range with the
    // checksums taken while the image streamed (ProgressEvent::Verify).
    virtual Result<void> verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                                std::uint32_t startBlock) = 0;
    virtual Result<void> eject() = 0;
    // The disc is complete: written, its session closed and, when asked, verified.
    // An image file takes its name only now, so a writer that dies sooner leaves
    // nothing under it.
    virtual Result<void> finishDisc() { return {}; }

protected:
    void setLastStatus(CallStatus status) { m_lastStatus = status; }

private:
    CallStatus m_lastStatus;
};

// "stdio:<absolute path>": libburn's pseudo-drive writing an image file.
inline constexpr std::string_view kImageFilePrefix = "stdio:";

// Whether a device id names a recorder at all: "sim:<name>" of an existing
// virtual drive, a SCSI CD-ROM block device such as /dev/sr0, or an image file
// ("stdio:<absolute path>") in an existing folder that is a regular file or not
// there yet; anything else behind "stdio:" (a folder, a device) is refused, as
// libburn would write to it raw.
bool isRecorderDevice(std::string_view deviceId);

// The recording layer of one run: it keeps the run's log and opens recorders.
class RecorderLibrary {
public:
    RecorderLibrary() = default;
    ~RecorderLibrary();
    RecorderLibrary(const RecorderLibrary&) = delete;
    RecorderLibrary& operator=(const RecorderLibrary&) = delete;

    // Starts the layer with its log file (created anew, folders made as needed).
    // A failure leaves the layer usable without a log.
    Result<void> start(const std::filesystem::path& logFile);
    bool startAttempted() const { return m_startAttempted; }
    void shutdown();

    Result<std::unique_ptr<Recorder>> open(std::string_view deviceId, ProgressCallback progress);

    RecorderLog& log() { return m_log; }

private:
    RecorderLog m_log;
    bool m_startAttempted = false;
    bool m_mmcStarted = false;
};

}  // namespace lodestack::recorder
