/*
 * Presents an image file as a recorder by wrapping an MMC recorder opened on a hidden partial file
 * beside it. Most calls pass straight to that drive through relay, which copies the drive's last
 * status. Answers about contents come from the target file's size instead: used space, blankness
 * and disc status. Speeds are remembered rather than read back, and finishDisc gives the partial
 * file the target name. openImageFileRecorder takes the target path from the device id after
 * kImageFilePrefix.
 */
#include "recorder/mmc/image_file_recorder.h"

#include <filesystem>

#include "recorder/mmc/mmc_recorder.h"
#include "recorder/mmc/partial_image.h"

namespace lodestack::recorder::mmc {

namespace {

namespace stdfs = std::filesystem;

// Bytes in the file; 0 when it is not there.
std::uint64_t fileBytes(const stdfs::path& file) {
    std::error_code ec;
    const auto size = stdfs::file_size(file, ec);
    // Any error, including a missing file, counts as zero bytes, which makes the image read as
    // blank.
    return ec ? 0 : size;
}

// libburn writes the partial image; the blank check and the final name are the
// image's own.
class ImageFileRecorder final : public Recorder {
public:
    ImageFileRecorder(std::string deviceId, PartialImage partial, std::unique_ptr<Recorder> drive,
                      stdfs::path file, RecorderLog& log)
        : m_deviceId(std::move(deviceId)),
          m_partial(std::move(partial)),
          m_drive(std::move(drive)),
          m_file(std::move(file)),
          m_log(log) {}

    const std::string& deviceId() const override { return m_deviceId; }
    bool writesImageFile() const override { return true; }

    Result<DeviceInfo> identify() override { return relay(m_drive->identify()); }
    int discType() override { return m_drive->discType(); }

    // libburn calls any file blank and would write over what it holds.
    Result<std::uint64_t> usedSpace() override {
        // The inner drive must still answer ready, so an ejected drive fails here before the file
        // is looked at.
        if (auto ready = relay(m_drive->testUnitReady()); !ready) {
            return ready.error();
        }
        return fileBytes(m_file);
    }
    Result<std::uint64_t> freeSpace() override { return relay(m_drive->freeSpace()); }
    Result<bool> isDiscBlank() override {
        auto used = usedSpace();
        // Blank exactly when used space is zero; an error passes through.
        return used ? Result<bool>(*used == 0) : used.error();
    }
    Result<TrackInfo> trackInformation(int track) override {
        return relay(m_drive->trackInformation(track));
    }
    Result<DiscInfo> discInformation() override {
        auto info = relay(m_drive->discInformation());
        if (info) {
            // Only Blank or Complete is reported, never Appendable, so a written image is never
            // added to.
            info->status = fileBytes(m_file) == 0 ? DiscStatus::Blank : DiscStatus::Complete;
        }
        return info;
    }
    Result<WriteModes> probeWriteModes() override { return relay(m_drive->probeWriteModes()); }

    Result<void> setSpeeds(std::uint32_t readKBps, std::uint32_t writeKBps) override {
        auto set = relay(m_drive->setSpeeds(readKBps, writeKBps));
        if (set) {
            // Kept only when the drive accepts them; speeds() returns them without asking the
            // drive, and before any set it returns the default Speeds.
            m_speeds = {readKBps, writeKBps};
        }
        return set;
    }
    Result<Speeds> speeds() override { return m_speeds; }

    Result<void> testUnitReady() override { return relay(m_drive->testUnitReady()); }
    Result<UnderrunProtection> underrunProtection() override {
        return relay(m_drive->underrunProtection());
    }
    Result<void> setUnderrunProtection(bool on) override {
        return relay(m_drive->setUnderrunProtection(on));
    }
    Result<void> sendPowerCalibration() override { return relay(m_drive->sendPowerCalibration()); }

    Result<void> writeTrackAtOnce(image::ImageStream& image, const WriteOptions& options) override {
        // A failed write or verify is logged with the target name.
        return loggedFailure(relay(m_drive->writeTrackAtOnce(image, options)));
    }
    Result<void> closeSession() override { return relay(m_drive->closeSession()); }
    Result<void> verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                        std::uint32_t startBlock) override {
        return loggedFailure(relay(m_drive->verify(checksums, imageSize, startBlock)));
    }
    Result<void> eject() override { return relay(m_drive->eject()); }

    Result<void> finishDisc() override {
        // The completion is logged only after place() succeeds.
        auto placed = m_partial.place();
        if (placed) {
            m_log.write("the image is complete: " + m_file.string());
        }
        return placed;
    }

private:
    template <class T>
    Result<T> relay(Result<T> result) {
        // Copying the inner drive's status lets callers of lastStatus see the reason behind the
        // relayed result.
        setLastStatus(m_drive->lastStatus());
        return result;
    }

    // The spoiled bytes stay out of sight, in the partial image, until the run
    // ends and removes it; the image's name was never touched.
    Result<void> loggedFailure(Result<void> result) {
        if (!result) {
            m_log.write("the image was not written: " + m_file.string());
        }
        return result;
    }

    std::string m_deviceId;
    // Members are destroyed in reverse order, so declaring it before m_drive is what lets it
    // outlive the drive.
    PartialImage m_partial;  // outlives the drive, which has it open
    std::unique_ptr<Recorder> m_drive;
    stdfs::path m_file;
    RecorderLog& m_log;
    Speeds m_speeds;
};

}  // namespace

Result<std::unique_ptr<Recorder>> openImageFileRecorder(std::string_view deviceId,
                                                        ProgressCallback progress,
                                                        RecorderLog& log) {
    // The id is taken to begin with kImageFilePrefix; everything after the prefix is the target
    // path.
    const stdfs::path file(deviceId.substr(kImageFilePrefix.size()));
    auto partial = PartialImage::create(file);
    if (!partial) {
        // A partial image that cannot be created is reported as no device.
        return recorderError(Exception::NoDevice, partial.error().message);
    }
    // libburn is given the partial file's path under the same prefix, so it never opens the target
    // name.
    auto drive = openMmcRecorder(std::string(kImageFilePrefix) + partial->path().string(),
                                 std::move(progress), log);
    if (!drive) {
        return drive.error();
    }
    return std::unique_ptr<Recorder>(std::make_unique<ImageFileRecorder>(
        std::string(deviceId), std::move(*partial), std::move(*drive), file, log));
}

}  // namespace lodestack::recorder::mmc
