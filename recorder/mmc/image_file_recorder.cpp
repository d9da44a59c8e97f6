#include "recorder/mmc/image_file_recorder.h"

#include <filesystem>

#include "recorder/mmc/mmc_recorder.h"

namespace lodestack::recorder::mmc {

namespace {

namespace stdfs = std::filesystem;

// Bytes in the file; 0 when it is not there.
std::uint64_t fileBytes(const stdfs::path& file) {
    std::error_code ec;
    const auto size = stdfs::file_size(file, ec);
    return ec ? 0 : size;
}

class ImageFileRecorder final : public Recorder {
public:
    ImageFileRecorder(std::unique_ptr<Recorder> drive, stdfs::path file, RecorderLog& log)
        : m_drive(std::move(drive)),
          m_file(std::move(file)),
          m_log(log),
          m_startedBlank(fileBytes(m_file) == 0) {}

    const std::string& deviceId() const override { return m_drive->deviceId(); }
    bool writesImageFile() const override { return true; }

    Result<DeviceInfo> identify() override { return relay(m_drive->identify()); }
    int discType() override { return m_drive->discType(); }

    // libburn calls any file blank and would write over what it holds.
    Result<std::uint64_t> usedSpace() override {
        if (auto ready = relay(m_drive->testUnitReady()); !ready) {
            return ready.error();
        }
        return fileBytes(m_file);
    }
    Result<std::uint64_t> freeSpace() override { return relay(m_drive->freeSpace()); }
    Result<bool> isDiscBlank() override {
        auto used = usedSpace();
        return used ? Result<bool>(*used == 0) : used.error();
    }
    Result<TrackInfo> trackInformation(int track) override {
        return relay(m_drive->trackInformation(track));
    }
    Result<DiscInfo> discInformation() override {
        auto info = relay(m_drive->discInformation());
        if (info) {
            info->status = fileBytes(m_file) == 0 ? DiscStatus::Blank : DiscStatus::Complete;
        }
        return info;
    }
    Result<WriteModes> probeWriteModes() override { return relay(m_drive->probeWriteModes()); }

    Result<void> setSpeeds(std::uint32_t readKBps, std::uint32_t writeKBps) override {
        auto set = relay(m_drive->setSpeeds(readKBps, writeKBps));
        if (set) {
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
        return removedOnFailure(relay(m_drive->writeTrackAtOnce(image, options)));
    }
    Result<void> closeSession() override { return relay(m_drive->closeSession()); }
    Result<void> verify(const image::BlockChecksums& checksums, std::uint64_t imageSize,
                        std::uint32_t startBlock) override {
        return removedOnFailure(relay(m_drive->verify(checksums, imageSize, startBlock)));
    }
    Result<void> eject() override { return relay(m_drive->eject()); }

private:
    template <class T>
    Result<T> relay(Result<T> result) {
        setLastStatus(m_drive->lastStatus());
        return result;
    }

    // Only a file this run found blank is removed: one that held data was never
    // written to.
    Result<void> removedOnFailure(Result<void> result) {
        if (!result && m_startedBlank) {
            std::error_code ec;
            if (stdfs::remove(m_file, ec)) {
                m_log.write("removed the spoiled image " + m_file.string());
            }
        }
        return result;
    }

    std::unique_ptr<Recorder> m_drive;
    stdfs::path m_file;
    RecorderLog& m_log;
    bool m_startedBlank;
    Speeds m_speeds;
};

}  // namespace

Result<std::unique_ptr<Recorder>> openImageFileRecorder(std::string_view deviceId,
                                                        ProgressCallback progress,
                                                        RecorderLog& log) {
    auto drive = openMmcRecorder(deviceId, std::move(progress), log);
    if (!drive) {
        return drive.error();
    }
    const stdfs::path file(deviceId.substr(kImageFilePrefix.size()));
    return std::unique_ptr<Recorder>(
        std::make_unique<ImageFileRecorder>(std::move(*drive), file, log));
}

}  // namespace lodestack::recorder::mmc
