/*
 * Moves discs between SimDisc records and the unit's virtual drives, reopening each slot's drive
 * by name on every call instead of keeping any drive state. put and take change a drive's state
 * inside VirtualDrive::update and move the image file between the drive's image file and the
 * unit's discs folder, so a disc's data travels with it from tray to tray. Slots count from 1, and
 * 0 means no slot found.
 */
#include "sim/simrobot/drive_bay.h"

#include <atomic>
#include <chrono>

#include "platform/fs/file_io.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::simrobot {

namespace {

using simdev::DriveState;
using simdev::VirtualDrive;

// The disc type recorded when a tray is emptied.
constexpr int kDiscTypeEmpty = 14;

// A microsecond timestamp plus a process-wide atomic counter keeps names distinct even for two
// takes in the same microsecond.
std::string newImageName() {
    static std::atomic<unsigned> counter = 0;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return "disc-" +
           std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) +
           "-" + std::to_string(counter++) + ".img";
}

}  // namespace

// exists is true only when the drive opens and its state loads; otherwise every field is false.
TrayView DriveBay::tray(int slot) const {
    auto drive = VirtualDrive::open(driveName(m_unit, slot));
    if (!drive) {
        return {};
    }
    auto state = drive->load();
    if (!state) {
        return {};
    }
    return {true, state->trayOpen, state->discPresent};
}

int DriveBay::openEmptyTray() const {
    // Slots are scanned in order, so the lowest matching slot wins.
    for (int slot = 1; slot <= m_drives; ++slot) {
        const TrayView view = tray(slot);
        if (view.exists && view.open && !view.holdsDisc) {
            return slot;
        }
    }
    return 0;
}

int DriveBay::openLoadedTray() const {
    for (int slot = 1; slot <= m_drives; ++slot) {
        const TrayView view = tray(slot);
        if (view.exists && view.open && view.holdsDisc) {
            return slot;
        }
    }
    return 0;
}

bool DriveBay::put(int slot, const SimDisc& disc) const {
    auto drive = VirtualDrive::open(driveName(m_unit, slot));
    if (!drive) {
        return false;
    }
    const auto ours = discsFolder(m_unit) / disc.image;
    auto placed = drive->update([&](DriveState& state) -> Result<void> {
        // The check runs inside update, so it tests the same loaded state that is then changed.
        if (!state.trayOpen || state.discPresent) {
            return makeError("tray closed or occupied");
        }
        std::error_code ec;
        // A disc with no kept image gets an empty image file. Otherwise its kept image is renamed
        // into the drive, so it leaves the discs folder.
        if (disc.image.empty()) {
            if (auto emptied = fs::writeFileAtomically(drive->imageFile(), ""); !emptied) {
                return emptied;
            }
        } else {
            std::filesystem::rename(ours, drive->imageFile(), ec);
            if (ec) {
                return makeError("cannot move the disc image: " + ec.message());
            }
        }
        state.discPresent = true;
        state.discType = disc.type;
        state.blank = disc.blank;
        state.capacity = disc.capacity;
        state.used = disc.used;
        state.sessionClosed = disc.sessionClosed;
        state.speeds.clear();
        return {};
    });
    return placed.ok();
}

std::optional<SimDisc> DriveBay::take(int slot) const {
    auto drive = VirtualDrive::open(driveName(m_unit, slot));
    if (!drive) {
        return std::nullopt;
    }
    std::optional<SimDisc> taken;
    auto emptied = drive->update([&](DriveState& state) -> Result<void> {
        if (!state.trayOpen || !state.discPresent) {
            return makeError("tray closed or empty");
        }
        SimDisc disc{state.discType, state.blank,         state.capacity,
                     state.used,     state.sessionClosed, ""};
        std::error_code ec;
        // Only a disc with data keeps an image. Otherwise the drive's file is deleted and the disc
        // leaves with an empty image name, which put turns back into an empty file.
        if (state.used > 0) {
            disc.image = newImageName();
            std::filesystem::create_directories(discsFolder(m_unit), ec);
            std::filesystem::rename(drive->imageFile(), discsFolder(m_unit) / disc.image, ec);
            if (ec) {
                return makeError("cannot keep the disc image: " + ec.message());
            }
        } else {
            std::filesystem::remove(drive->imageFile(), ec);
        }
        state.discPresent = false;
        state.discType = kDiscTypeEmpty;
        state.blank = false;
        state.capacity = 0;
        state.used = 0;
        state.sessionClosed = false;
        state.speeds.clear();
        taken = disc;
        return {};
    });
    // taken is set only at the end of a successful update, so any failure gives nullopt.
    return emptied ? taken : std::nullopt;
}

Result<void> createDrives(const std::string& unit, int drives) {
    // Drives that already exist are skipped, so calling again only adds missing slots. The first
    // failed create returns at once and leaves earlier drives in place.
    for (int slot = 1; slot <= drives; ++slot) {
        if (VirtualDrive::open(driveName(unit, slot))) {
            continue;
        }
        auto made = VirtualDrive::create(driveName(unit, slot), "", "");
        if (!made) {
            return made.error();
        }
    }
    return {};
}

}  // namespace lodestack::simrobot
