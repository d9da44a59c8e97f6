#pragma once
// The unit's recorder drives, which are virtual drives named "<unit>-d<slot>". The
// arm drops discs into open trays and picks them out; a disc's data moves between
// the drive's disc.img and the unit's discs/ folder.

#include <optional>
#include <string>

#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

struct TrayView {
    bool exists = false;
    bool open = false;
    bool holdsDisc = false;
};

class DriveBay {
public:
    DriveBay(std::string unit, int drives) : m_unit(std::move(unit)), m_drives(drives) {}

    int drives() const { return m_drives; }
    TrayView tray(int slot) const;
    // The first slot with an open, empty tray; 0 when none.
    int openEmptyTray() const;
    // The first slot with an open tray that holds a disc; 0 when none.
    int openLoadedTray() const;

    // False when the tray is closed, already holds a disc, or the drive is gone.
    bool put(int slot, const SimDisc& disc) const;
    std::optional<SimDisc> take(int slot) const;

private:
    std::string m_unit;
    int m_drives;
};

// Creates the unit's drives that do not exist yet.
Result<void> createDrives(const std::string& unit, int drives);

}  // namespace lodestack::simrobot
