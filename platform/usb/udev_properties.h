#pragma once
// What udev knows of a block device, with sysfs standing in where the udev
// database is absent (no /run/udev, as in containers and on build machines).

#include <filesystem>
#include <optional>
#include <string>

namespace lodestack::usb {

class UdevProperties {
public:
    explicit UdevProperties(std::filesystem::path sysRoot);

    // The friendly name of an optical drive ("srN"), or nullopt when it is none.
    std::optional<std::string> opticalDrive(const std::string& blockName) const;

private:
    std::optional<std::string> fromUdev(const std::string& blockName) const;
    std::optional<std::string> fromSysfs(const std::string& blockName) const;

    std::filesystem::path m_sysRoot;
    bool m_useUdev;
};

}  // namespace lodestack::usb
