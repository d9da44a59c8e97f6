/*
 * Chooses the drive behind a device id: a system optical drive, reached through the platform's
 * drive operations, or an absolute path to a regular file that stands in for a drive holding that
 * image. Each kind answers the DiscDrive questions in its own way, and only the system drive holds
 * a medium lock, which it keeps as an object until it is unlocked.
 */
#include "tools/unspool/disc/disc_drive.h"

#include <filesystem>

#include "platform/drives/drive_ops.h"

namespace lodestack::unspool {

namespace {

class SystemDiscDrive final : public DiscDrive {
public:
    SystemDiscDrive(std::unique_ptr<drives::DriveOps> ops, std::string deviceId)
        : m_ops(std::move(ops)), m_deviceId(std::move(deviceId)) {}

    bool mediumPresent() override { return m_ops->mediumPresent(m_deviceId); }

    // A virtual drive's image stays readable with its tray open, so the medium is
    // asked for first.
    Result<std::unique_ptr<discfs::DiscFileSystem>> openDisc() override {
        if (!mediumPresent()) {
            return makeError(m_deviceId + " holds no disc");
        }
        return discfs::openDisc(m_deviceId);
    }

    // Unlocking drops the held lock; locking keeps the previous state when the drive operations
    // hand back no lock.
    void lockMedium(bool locked) override {
        if (!locked) {
            m_lock.reset();
        } else if (auto lock = m_ops->lockMedium(m_deviceId)) {
            m_lock = std::move(*lock);
        }
    }

private:
    std::unique_ptr<drives::DriveOps> m_ops;
    std::string m_deviceId;
    std::unique_ptr<drives::MediumLock> m_lock;
};

class ImageFileDrive final : public DiscDrive {
public:
    explicit ImageFileDrive(std::string path) : m_path(std::move(path)) {}

    bool mediumPresent() override { return isImageFile(m_path); }
    Result<std::unique_ptr<discfs::DiscFileSystem>> openDisc() override {
        return discfs::openDisc(m_path);
    }
    void lockMedium(bool) override {}  // nothing takes a file out

    // Relative paths never count, and the error_code overload turns a failing stat into false
    // instead of an exception.
    static bool isImageFile(std::string_view path) {
        std::error_code ec;
        return path.starts_with('/') && std::filesystem::is_regular_file(path, ec);
    }

private:
    std::string m_path;
};

}  // namespace

std::unique_ptr<DiscDrive> openDiscDrive(std::string_view deviceId) {
    auto ops = drives::makeDriveOps();
    // The optical check comes first, so an id naming a drive never falls through to the image
    // test.
    if (ops->isOpticalDrive(deviceId)) {
        return std::make_unique<SystemDiscDrive>(std::move(ops), std::string(deviceId));
    }
    if (ImageFileDrive::isImageFile(deviceId)) {
        return std::make_unique<ImageFileDrive>(std::string(deviceId));
    }
    return nullptr;
}

}  // namespace lodestack::unspool
