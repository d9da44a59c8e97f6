/*
 * Manages virtual drives as folders under <data folder>/Drives. Each folder holds a drive.ini with
 * the DriveState and an image file with the disc. Tray, disc and fault changes load the state,
 * edit it and save it back, holding a drive.lock file in the folder when it can be taken. Closing
 * a tray on a disc broadcasts a device change for the drive's device id. create makes the folder
 * and the first ini; open and openDevice only check that the ini exists.
 */
#include "platform/virtual/virtual_drive.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/bus/bus.h"
#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/media/disc_types.h"
#include "platform/posix/file_lock.h"
#include "platform/virtual/drive_ini.h"

namespace lodestack::simdev {

namespace fsys = std::filesystem;

namespace {

// Write speeds in KB/s a typical drive accepts per disc class.
struct ClassSpeeds {
    media::DiscClass discClass;
    std::vector<std::uint32_t> speeds;
};

const std::vector<ClassSpeeds>& classSpeeds() {
    // This is a function-local static, so the table is built once, on first use.
    static const std::vector<ClassSpeeds> table{
        {media::DiscClass::Cd, {706, 1400, 2800, 4224, 5632, 7040, 8448}},
        {media::DiscClass::Dvd, {2770, 5540, 8310, 11080, 16620, 22160}},
        {media::DiscClass::DvdDl, {2770, 5540, 8310, 11080}},
        {media::DiscClass::Bd, {8991, 17980, 26970, 35960}},
        {media::DiscClass::BdDl, {8991, 17980, 26970}},
        {media::DiscClass::BdXl, {8991, 17980}},
    };
    return table;
}

// Serialises changes of one drive between simdrive, the robot simulator and the
// writer. A lock that cannot be taken leaves the change unserialised, as before
// locks existed; the change itself still reports its own errors.
Result<posix::FileLock> driveLock(const fsys::path& folder) {
    // This call waits until the lock is free. The caller holds the returned Result for the scope
    // of its change.
    return posix::FileLock::acquire(folder / "drive.lock", posix::FileLock::Wait::UntilFree);
}

Error fileError(const std::string& what, const fsys::path& file, const std::error_code& ec) {
    return makeError(what + " " + file.string() + ": " + ec.message(), ec.value());
}

Result<void> checkDiscType(int discType) {
    // A type passes only when it is known, is not the empty type, and has a name other than
    // "Unknown"; the tests show 0, 14 and 23 refused.
    if (!media::isKnownDiscType(discType) || discType == media::kDiscTypeEmpty ||
        media::discTypeName(discType) == "Unknown") {
        return makeError("disc type " + std::to_string(discType) +
                         " is not a disc (use 1 to 22, not 0 or 14)");
    }
    return {};
}

// The smallest writable type of a class whose default capacity holds the bytes.
int discTypeForImage(std::uint64_t bytes) {
    // Returns the first of these types whose default capacity holds the bytes; with 6144 bytes
    // that is type 2. Anything larger still gets 18, and insertImage then raises the capacity to
    // the image size.
    for (int type : {2, 5, 16, 18}) {
        if (bytes <= media::defaultCapacity(type)) {
            return type;
        }
    }
    return 18;
}

}  // namespace

// Maps the type and capacity to a class and returns that class's speed list, or an empty list for
// a class not in the table.
std::vector<std::uint32_t> defaultSpeeds(int discType, std::uint64_t capacity) {
    const media::DiscClass wanted = media::discClassOf(discType, capacity);
    for (const ClassSpeeds& entry : classSpeeds()) {
        if (entry.discClass == wanted) {
            return entry.speeds;
        }
    }
    return {};
}

fsys::path drivesFolder() {
    return fs::dataFolder() / "Drives";
}

std::optional<std::string> driveNameOf(std::string_view deviceId) {
    // "sim:dvd1" gives "dvd1", and an id without the prefix gives nullopt.
    if (!deviceId.starts_with(kDeviceIdPrefix)) {
        return std::nullopt;
    }
    return std::string(deviceId.substr(kDeviceIdPrefix.size()));
}

Result<void> checkDriveName(std::string_view name) {
    const bool reserved = name.empty() || name == "." || name == "..";
    // The cast keeps bytes from 0x80 up, which are negative as a signed char, from counting as
    // below 0x20, so UTF-8 names pass.
    const bool badChar = std::any_of(name.begin(), name.end(), [](char c) {
        return c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
    if (reserved || badChar) {
        return makeError("\"" + std::string(name) +
                         "\" is not a drive name (it names one folder: no \"/\", \":\" or "
                         "control characters)");
    }
    return {};
}

Result<VirtualDrive> VirtualDrive::create(std::string_view name, std::string vendor,
                                          std::string product) {
    if (auto valid = checkDriveName(name); !valid) {
        return valid.error();
    }
    VirtualDrive drive{std::string(name)};
    std::error_code ec;
    // An existing ini file makes create fail with EEXIST instead of overwriting it.
    if (fsys::exists(drive.iniFile(), ec)) {
        return makeError("virtual drive " + drive.name() + " already exists", EEXIST);
    }
    fsys::create_directories(drive.folder(), ec);
    if (ec) {
        return fileError("cannot create the drive folder", drive.folder(), ec);
    }
    DriveState state;
    // An empty vendor or product keeps the DriveState default.
    if (!vendor.empty()) {
        state.vendor = std::move(vendor);
    }
    if (!product.empty()) {
        state.product = std::move(product);
    }
    // Saving the first state is what lets open and list find the drive.
    if (auto saved = drive.save(state); !saved) {
        return saved.error();
    }
    return drive;
}

Result<VirtualDrive> VirtualDrive::open(std::string_view name) {
    if (auto valid = checkDriveName(name); !valid) {
        return valid.error();
    }
    VirtualDrive drive{std::string(name)};
    std::error_code ec;
    // open checks only that drive.ini is a regular file; load reads its content later.
    if (!fsys::is_regular_file(drive.iniFile(), ec)) {
        return makeError("no virtual drive named " + drive.name() + " (" +
                             drive.iniFile().string() + " does not exist)",
                         ENOENT);
    }
    return drive;
}

Result<VirtualDrive> VirtualDrive::openDevice(std::string_view deviceId) {
    const auto name = driveNameOf(deviceId);
    if (!name) {
        return makeError(std::string(deviceId) + " is not a virtual drive (sim:<name>)", ENODEV);
    }
    return open(*name);
}

std::vector<std::string> VirtualDrive::list() {
    std::vector<std::string> names;
    std::error_code ec;
    // A missing Drives folder sets ec and leaves the loop empty, giving no names. Folders without
    // an ini are skipped, and the names are sorted.
    for (const auto& entry : fsys::directory_iterator(drivesFolder(), ec)) {
        if (fsys::is_regular_file(entry.path() / kDriveIniName, ec)) {
            names.push_back(entry.path().filename().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

Result<DriveState> VirtualDrive::load() const {
    return readDriveIni(iniFile());
}

Result<void> VirtualDrive::save(const DriveState& state) const {
    return fs::writeFileAtomically(iniFile(), formatDriveIni(state));
}

Result<DriveState> VirtualDrive::loadForInsert() const {
    auto state = load();
    // A load error is passed on unchanged; only a loaded state that holds a disc is refused.
    if (state && state->discPresent) {
        return makeError("virtual drive " + m_name +
                         " already holds a disc; take it out first (simdrive take)");
    }
    return state;
}

Result<void> VirtualDrive::closeTrayOnDisc(DriveState& state) const {
    state.trayOpen = false;
    // The state is saved before the broadcast, so a window reacting to it reads the closed tray
    // and the disc. On a failed save nothing is broadcast.
    if (auto saved = save(state); !saved) {
        return saved;
    }
    bus::broadcastDeviceChange(deviceId());
    return {};
}

Result<void> VirtualDrive::insertBlank(int discType, std::optional<std::uint64_t> capacity) {
    if (auto valid = checkDiscType(discType); !valid) {
        return valid;
    }
    const std::uint64_t bytes = capacity.value_or(media::defaultCapacity(discType));
    // This is checked before taking the lock. 1000 bytes fails, while 50050629632, which is
    // 24438784 blocks of 2048, passes.
    if (bytes == 0 || bytes % 2048 != 0) {
        return makeError("capacity " + std::to_string(bytes) +
                         " is not a positive multiple of 2048 bytes");
    }
    // The lock spans load through save, so no other holder of the lock changes the state in
    // between.
    const auto lock = driveLock(folder());
    auto state = loadForInsert();
    if (!state) {
        return state.error();
    }
    std::error_code ec;
    // The old image is removed and an empty one is written, so a blank disc starts with no bytes;
    // used is set to 0 to match.
    fsys::remove(imageFile(), ec);
    if (auto emptied = fs::writeFileAtomically(imageFile(), ""); !emptied) {
        return emptied;
    }
    state->discPresent = true;
    state->discType = discType;
    state->blank = true;
    state->capacity = bytes;
    state->used = 0;
    state->sessionClosed = false;
    state->speeds.clear();
    return closeTrayOnDisc(*state);
}

Result<void> VirtualDrive::insertImage(const fsys::path& file, std::optional<int> discType) {
    if (discType) {
        if (auto valid = checkDiscType(*discType); !valid) {
            return valid;
        }
    }
    std::error_code ec;
    // The size is read before taking the lock. The copy below replaces any image already in the
    // folder.
    const std::uint64_t bytes = fsys::file_size(file, ec);
    if (ec) {
        return fileError("cannot read the image", file, ec);
    }
    const auto lock = driveLock(folder());
    auto state = loadForInsert();
    if (!state) {
        return state.error();
    }
    fsys::copy_file(file, imageFile(), fsys::copy_options::overwrite_existing, ec);
    if (ec) {
        return fileError("cannot copy the image into", imageFile(), ec);
    }
    state->discPresent = true;
    // Without a type, the size picks one: 6144 bytes gives type 2 with capacity max(6144,
    // 734003200). An empty image is a blank disc with its session left open, while any bytes make
    // a closed, written disc.
    state->discType = discType.value_or(discTypeForImage(bytes));
    state->blank = bytes == 0;
    state->used = bytes;
    state->capacity = std::max(bytes, media::defaultCapacity(state->discType));
    state->sessionClosed = bytes > 0;
    state->speeds.clear();
    return closeTrayOnDisc(*state);
}

// Runs change on the loaded state under the lock, and saves only if change succeeds, so a failed
// change leaves the file as it was.
Result<void> VirtualDrive::update(const std::function<Result<void>(DriveState&)>& change) const {
    const auto lock = driveLock(folder());
    auto state = load();
    if (!state) {
        return state.error();
    }
    if (auto changed = change(*state); !changed) {
        return changed;
    }
    return save(*state);
}

Result<void> VirtualDrive::openTray() {
    return update([](DriveState& state) -> Result<void> {
        state.trayOpen = true;
        return {};
    });
}

Result<void> VirtualDrive::closeTray() {
    const auto lock = driveLock(folder());
    auto state = load();
    if (!state) {
        return state.error();
    }
    // An arrival happens only when the tray was open and a disc is inside. Closing an empty or
    // already closed tray just saves.
    const bool arrives = state->trayOpen && state->discPresent;
    state->trayOpen = false;
    if (!arrives) {
        return save(*state);
    }
    return closeTrayOnDisc(*state);
}

Result<void> VirtualDrive::takeDisc(const fsys::path& destination) {
    const auto lock = driveLock(folder());
    auto state = load();
    if (!state) {
        return state.error();
    }
    if (!state->discPresent) {
        return makeError("virtual drive " + m_name + " holds no disc");
    }
    std::error_code ec;
    fsys::rename(imageFile(), destination, ec);
    if (ec) {  // another file system: copy, then let go of the drive's copy
        ec.clear();
        fsys::copy_file(imageFile(), destination, fsys::copy_options::overwrite_existing, ec);
        if (ec) {
            return fileError("cannot save the disc as", destination, ec);
        }
        // Once the copy exists, the drive's image is removed, so in either branch the disc leaves
        // the drive's folder.
        fsys::remove(imageFile(), ec);
    }
    // The state is reset to an open, empty tray with no disc type and no speeds.
    state->trayOpen = true;
    state->discPresent = false;
    state->discType = media::kDiscTypeEmpty;
    state->blank = false;
    state->capacity = 0;
    state->used = 0;
    state->sessionClosed = false;
    state->speeds.clear();
    return save(*state);
}

Result<void> VirtualDrive::setFaults(
    const std::vector<std::pair<std::string, std::string>>& settings) {
    // Settings are applied in order inside update. The first bad one returns its error, and none
    // of the settings are saved.
    return update([&settings](DriveState& state) -> Result<void> {
        for (const auto& [key, value] : settings) {
            if (auto applied = applyFaultSetting(state.faults, key, value); !applied) {
                return applied;
            }
        }
        return {};
    });
}

Result<void> VirtualDrive::clearFaults() {
    return update([](DriveState& state) -> Result<void> {
        // This resets every fault, and puts stallMs back to kDefaultStallMs.
        state.faults = DriveFaults{};
        return {};
    });
}

}  // namespace lodestack::simdev
