/*
 * Routes a device id to its kind of recorder: a virtual drive name goes to the simulated one, an
 * id with the image-file prefix to the image-file recorder, and anything else to the MMC recorder.
 * RecorderLibrary owns the run's log and starts the MMC layer lazily; shutdown undoes both.
 */
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/virtual/virtual_drive.h"
#include "recorder/mmc/image_file_recorder.h"
#include "recorder/mmc/mmc_recorder.h"
#include "recorder/recorder.h"
#include "recorder/sim/sim_recorder.h"

namespace lodestack::recorder {

namespace {

constexpr unsigned kScsiCdromMajor = 11;  // /dev/srN

bool isScsiCdrom(std::string_view path) {
    struct stat info {};
    return ::stat(std::string(path).c_str(), &info) == 0 && S_ISBLK(info.st_mode) &&
           major(info.st_rdev) == kScsiCdromMajor;
}

// Passes only an absolute path naming an absent or regular file inside an existing folder. The
// error_code overloads turn stat failures into a false answer instead of throwing.
bool isImageFileTarget(std::string_view deviceId) {
    const std::filesystem::path file(deviceId.substr(kImageFilePrefix.size()));
    if (!file.is_absolute() || !file.has_filename()) {
        return false;
    }
    std::error_code ec;
    const auto status = std::filesystem::status(file, ec);
    const bool absentOrFile = status.type() == std::filesystem::file_type::not_found ||
                              status.type() == std::filesystem::file_type::regular;
    return absentOrFile && std::filesystem::is_directory(file.parent_path(), ec);
}

}  // namespace

bool isRecorderDevice(std::string_view deviceId) {
    if (simdev::driveNameOf(deviceId)) {
        return simdev::VirtualDrive::openDevice(deviceId).ok();
    }
    if (deviceId.starts_with(kImageFilePrefix)) {
        return isImageFileTarget(deviceId);
    }
    return isScsiCdrom(deviceId);
}

RecorderLibrary::~RecorderLibrary() {
    shutdown();
}

Result<void> RecorderLibrary::start(const std::filesystem::path& logFile) {
    m_startAttempted = true;
    auto opened = m_log.open(logFile);
    // Written even after a failed open, when write drops it; the open's result is still returned.
    m_log.write("recorder layer started");
    return opened;
}

// Idempotent, so the destructor may follow an explicit call: the flag is cleared and a closed log
// skips the write.
void RecorderLibrary::shutdown() {
    if (m_mmcStarted) {
        mmc::finishMmc();
        m_mmcStarted = false;
    }
    if (m_log.isOpen()) {
        m_log.write("recorder layer shut down");
        m_log.close();
    }
}

Result<std::unique_ptr<Recorder>> RecorderLibrary::open(std::string_view deviceId,
                                                        ProgressCallback progress) {
    if (simdev::driveNameOf(deviceId)) {
        return sim::openSimRecorder(deviceId, std::move(progress), m_log);
    }
    // Virtual drives never start MMC. It starts on the first other open, and a failed start is
    // tried again on the next one.
    if (!m_mmcStarted) {
        if (auto started = mmc::startMmc(m_log); !started) {
            return started.error();
        }
        m_mmcStarted = true;
    }
    if (deviceId.starts_with(kImageFilePrefix)) {
        return mmc::openImageFileRecorder(deviceId, std::move(progress), m_log);
    }
    return mmc::openMmcRecorder(deviceId, std::move(progress), m_log);
}

}  // namespace lodestack::recorder
