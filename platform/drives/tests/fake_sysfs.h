#pragma once
// A sysfs tree laid out as the kernel does for SCSI optical drives:
// class/block/srN links to the block device, whose device/ links to the SCSI device
// with its type, vendor and model (padded with blanks as drives report them).

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/drives/drive_ops.h"
#include "platform/fs/folders.h"

namespace lodestack::drives::testing {

class FakeSysfs {
public:
    FakeSysfs() : m_root(fs::dataFolder() / "sys") {
        std::filesystem::create_directories(m_root / "class/block");
    }

    void blockDevice(const std::string& name, const std::string& scsiType,
                     const std::string& vendor, const std::string& model) {
        const auto scsi = m_root / "devices/pci0000:00/ata1/host0" / ("target-" + name) / "0:0:0:0";
        const auto block = scsi / "block" / name;
        std::filesystem::create_directories(block);
        write(scsi / "type", scsiType + "\n");
        write(scsi / "vendor", vendor + "\n");
        write(scsi / "model", model + "\n");
        std::filesystem::create_directory_symlink(scsi, block / "device");
        std::filesystem::create_directory_symlink(block, m_root / "class/block" / name);
    }

    SystemView view() const { return SystemView{m_root, false}; }

private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }

    std::filesystem::path m_root;
};

}  // namespace lodestack::drives::testing
