#include "platform/usb/sysfs_text.h"

#include "platform/fs/file_io.h"

namespace lodestack::usb {

std::string sysfsAttribute(const std::filesystem::path& file) {
    auto bytes = fs::readFileBytes(file);
    if (!bytes) {
        return {};
    }
    std::string& text = *bytes;
    const auto end = text.find_last_not_of(" \t\r\n");
    if (end == std::string::npos) {
        return {};
    }
    const auto start = text.find_first_not_of(" \t");
    return text.substr(start, end + 1 - start);
}

}  // namespace lodestack::usb
