/*
 * Drives a Linux CD-ROM device node directly: sysfs tells whether the node is a CD-ROM, the
 * CDROM_DRIVE_STATUS ioctl tells whether a disc is ready, and CDROM_LOCKDOOR holds the tray shut.
 * Each status question opens and closes its own descriptor, while the lock keeps one descriptor
 * open until it is unlocked.
 */
#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/unspool/disc/disc_drive.h"

namespace lodestack::unspool {
namespace {

constexpr std::string_view kSysBlock = "/sys/class/block/";
constexpr std::string_view kCdromDeviceType = "5";  // SCSI peripheral type of a CD-ROM

// Opened without waiting for a medium, as the drive ioctls expect.
class DeviceHandle {
public:
    explicit DeviceHandle(const std::string& path)
        : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {}
    ~DeviceHandle() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    DeviceHandle(const DeviceHandle&) = delete;
    DeviceHandle& operator=(const DeviceHandle&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

class RealDiscDrive : public DiscDrive {
public:
    explicit RealDiscDrive(std::string deviceId) : m_deviceId(std::move(deviceId)) {}

    bool mediumPresent() override {
        // A node that cannot be opened counts as holding no disc, and so does any status other
        // than CDS_DISC_OK, such as an open tray or a drive not yet ready.
        const DeviceHandle device(m_deviceId);
        return device.fd() >= 0 &&
               ::ioctl(device.fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT) == CDS_DISC_OK;
    }

    Result<std::unique_ptr<discfs::DiscFileSystem>> openDisc() override {
        return discfs::openDisc(m_deviceId);
    }

    // The lock holds only while a descriptor is open, so it is kept for the copy.
    void lockMedium(bool locked) override {
        // Locking twice replaces the handle, which closes the earlier descriptor.
        if (locked) {
            m_lockHandle = std::make_unique<DeviceHandle>(m_deviceId);
            ::ioctl(m_lockHandle->fd(), CDROM_LOCKDOOR, 1);
        } else if (m_lockHandle) {
            ::ioctl(m_lockHandle->fd(), CDROM_LOCKDOOR, 0);
            m_lockHandle.reset();
        }
    }

private:
    std::string m_deviceId;
    std::unique_ptr<DeviceHandle> m_lockHandle;
};

bool isCdromDevice(std::string_view deviceId) {
    // Only the last path component is used: "/dev/sr0" reads "/sys/class/block/sr0/device/type"
    // and must find the word "5"; an empty name, such as the one "/dev/" gives, is refused.
    const std::string name = std::filesystem::path(std::string(deviceId)).filename().string();
    std::ifstream type(std::string(kSysBlock) + name + "/device/type");
    std::string word;
    return !name.empty() && static_cast<bool>(type >> word) && word == kCdromDeviceType;
}

}  // namespace

std::unique_ptr<DiscDrive> openRealDiscDrive(std::string_view deviceId) {
    if (!deviceId.starts_with("/dev/") || !isCdromDevice(deviceId)) {
        return nullptr;
    }
    return std::make_unique<RealDiscDrive>(std::string(deviceId));
}

}  // namespace lodestack::unspool
