/*
 * Builds one DeviceScan: traybot status files are read in file-name order and each is kept only if
 * its own section passes fixed checks and names a model and a drive. Recorder drives come from the
 * drive list, and known drives that list leaves out are asked about one by one.
 */
#include "app/devices/device_scan.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/ini/ini.h"

namespace lodestack::corvath {

namespace {

constexpr std::string_view kWriterSection = "Writer";

// Only regular files count: folders, links and other system entries are skipped.
bool isPlainFile(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow links, so a link to a regular file is skipped too.
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::filesystem::path> plainFilesByName(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // An error opening or advancing ends the loop with the files found so far; a missing folder
    // gives none.
    for (auto it = std::filesystem::directory_iterator(folder, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (isPlainFile(it->path())) {
            files.push_back(it->path());
        }
    }
    // All paths share the folder, so sorting them sorts by file name.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<PublishedAutoloader> readStatusFile(const std::filesystem::path& file) {
    const std::string name = file.filename().string();
    // "R7.ini" gives section "R7"; a name without a point is used whole, as find returns npos.
    const std::string section = name.substr(0, name.find('.'));
    auto value = [&](std::string_view fromSection, std::string_view key) {
        return ini::readString(file, fromSection, key, "");
    };
    // A missing key reads as "" and so fails its comparison.
    if (value(section, "Writer") != "1" || value(section, "PID") != "0945" ||
        value(section, "Online") != "online") {
        return std::nullopt;
    }
    // The drive comes from the fixed Writer section, not from the file's own section.
    PublishedAutoloader autoloader{section, value(section, "Model"), value(kWriterSection, "No1")};
    if (autoloader.model.empty() || autoloader.drive.empty()) {
        return std::nullopt;
    }
    return autoloader;
}

}  // namespace

std::vector<PublishedAutoloader> readStatusFiles(const std::filesystem::path& folder) {
    std::vector<PublishedAutoloader> autoloaders;
    for (const auto& file : plainFilesByName(folder)) {
        if (auto autoloader = readStatusFile(file)) {
            autoloaders.push_back(std::move(*autoloader));
        }
    }
    return autoloaders;
}

DeviceScan scanDevices(const std::optional<std::filesystem::path>& statusFolder,
                       drives::DriveOps& drives, const std::vector<std::string>& knownDrives) {
    DeviceScan scan;
    if (statusFolder) {
        scan.autoloaders = readStatusFiles(*statusFolder);
    }
    for (auto& writer : drives.list()) {
        // Drives without a device id or a caption are dropped.
        if (!writer.deviceId.empty() && !writer.caption.empty()) {
            scan.writers.push_back(std::move(writer));
        }
    }
    for (const std::string& drive : knownDrives) {
        const bool listed =
            std::any_of(scan.writers.begin(), scan.writers.end(),
                        [&](const auto& writer) { return writer.deviceId == drive; });
        // Only known drives missing from the writer list are asked about, so isOpticalDrive runs
        // just for those gaps.
        if (!listed && drives.isOpticalDrive(drive)) {
            scan.stillPresent.insert(drive);
        }
    }
    return scan;
}

}  // namespace lodestack::corvath
