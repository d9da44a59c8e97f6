#pragma once
// What one cycle of the device watch reads from the system: the status files that
// traybot publishes for its autoloaders, and the recorder drives that write discs.
// Reading only; the records are changed on the user-interface thread.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/drives/drive_ops.h"

namespace lodestack::corvath {

// An online one-drive autoloader of product 0945 as its status file publishes it.
struct PublishedAutoloader {
    std::string robotId;  // the file name up to its first point
    std::string model;
    std::string drive;  // [Writer] No1
};

struct DeviceScan {
    std::vector<PublishedAutoloader> autoloaders;
    std::vector<drives::OpticalDrive> writers;
    // Those of the asked device ids that still name a drive, though not listed as a writer.
    std::set<std::string> stillPresent;
};

// The status files of the folder, by file name; a missing folder has none.
std::vector<PublishedAutoloader> readStatusFiles(const std::filesystem::path& folder);

// Without a status folder only drives are read. knownDrives: the drives of the
// current records, asked again when the drive list leaves them out.
DeviceScan scanDevices(const std::optional<std::filesystem::path>& statusFolder,
                       drives::DriveOps& drives, const std::vector<std::string>& knownDrives);

}  // namespace lodestack::corvath
