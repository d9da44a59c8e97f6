#pragma once
// A virtual recorder drive: the folder <data folder>/Drives/<name>/ with
//   drive.ini  identification, tray, the disc in the tray and the fault switches;
//   disc.img   the disc's data from its first block, as long as the written part.
// Its device id is "sim:<name>". drive.ini is replaced whole at every change, so a
// reader never sees half a change.
//
//   [Drive]  Vendor, Product, Revision, BufferSize (bytes), EmulateSpeed (yes/no)
//   [Tray]   State = open | closed
//   [Disc]   Present (yes/no), Type (disc type number), Blank (yes/no),
//            Capacity, Used (bytes), SessionClosed (yes/no),
//            Speeds (write speeds in KB/s the drive accepts for this disc, "706,1400";
//            empty: the defaults of the disc class)
//   [Faults] the keys of drive_faults.h

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"
#include "platform/virtual/drive_faults.h"

namespace lodestack::simdev {

inline constexpr std::string_view kDeviceIdPrefix = "sim:";
inline constexpr std::string_view kDriveIniName = "drive.ini";
inline constexpr std::string_view kDiscImageName = "disc.img";
// Held by the writer that has the drive open, from open to eject.
inline constexpr std::string_view kWriterLockName = "writer.lock";

struct DriveState {
    std::string vendor = "Lodestack";
    std::string product = "Virtual Recorder";
    std::string revision = "1.00";
    std::uint64_t bufferSize = 4 * 1024 * 1024;
    bool emulateSpeed = false;  // pace writes at the set speed instead of full speed

    bool trayOpen = true;
    bool discPresent = false;
    int discType = 14;  // "Empty"
    bool blank = false;
    std::uint64_t capacity = 0;
    std::uint64_t used = 0;
    bool sessionClosed = false;
    std::vector<std::uint32_t> speeds;  // KB/s; empty: the class defaults

    DriveFaults faults;
};

// The write speeds a drive accepts for a disc when drive.ini names none.
std::vector<std::uint32_t> defaultSpeeds(int discType, std::uint64_t capacity);

std::filesystem::path drivesFolder();
// The name of a "sim:<name>" device id; nullopt for any other id.
std::optional<std::string> driveNameOf(std::string_view deviceId);
// A name must be usable as one folder name and inside a device id.
Result<void> checkDriveName(std::string_view name);

class VirtualDrive {
public:
    static Result<VirtualDrive> create(std::string_view name, std::string vendor,
                                       std::string product);
    static Result<VirtualDrive> open(std::string_view name);
    static Result<VirtualDrive> openDevice(std::string_view deviceId);
    static std::vector<std::string> list();

    const std::string& name() const { return m_name; }
    std::string deviceId() const { return std::string(kDeviceIdPrefix) + m_name; }
    std::filesystem::path folder() const { return drivesFolder() / m_name; }
    std::filesystem::path iniFile() const { return folder() / kDriveIniName; }
    std::filesystem::path imageFile() const { return folder() / kDiscImageName; }

    Result<DriveState> load() const;
    Result<void> save(const DriveState& state) const;

    // Tray and disc handling. Closing the tray on a disc tells every program.
    Result<void> insertBlank(int discType, std::optional<std::uint64_t> capacity);
    Result<void> insertImage(const std::filesystem::path& file, std::optional<int> discType);
    Result<void> openTray();
    Result<void> closeTray();
    Result<void> takeDisc(const std::filesystem::path& destination);
    Result<void> setFaults(const std::vector<std::pair<std::string, std::string>>& settings);
    Result<void> clearFaults();

    // Loads, changes and saves the state under the drive's lock; a change that
    // returns an error leaves drive.ini as it was.
    Result<void> update(const std::function<Result<void>(DriveState&)>& change) const;

private:
    explicit VirtualDrive(std::string name) : m_name(std::move(name)) {}
    Result<DriveState> loadForInsert() const;
    Result<void> closeTrayOnDisc(DriveState& state) const;

    std::string m_name;
};

}  // namespace lodestack::simdev
