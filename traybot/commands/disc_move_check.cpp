/*
 * Checks a disc move against its autoloader and the units chained to it, in the order set by
 * checkDiscMove. Drive names first become numbered drive positions, walking the unit's items and
 * each slave's drives with a running drive offset. The source and destination are then matched
 * against the action's row in kMovePositions. UnitFinder walks the same items with the same
 * offsets to pick the unit holding each side, and checkMoveRules applies the model limits. Each
 * step writes into the CommandInfo, and the first failure returns with its answer text.
 */
#include "traybot/commands/disc_move_check.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "platform/text/text.h"
#include "platform/virtual/autoloader_models.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/fill_text.h"

namespace lodestack::traybot {

namespace {

// Each row of kMovePositions lists the allowed source places and the one required destination; the
// first two rows need a drive source and accept any destination.
struct MovePositions {
    std::array<Position, 3> sources;  // None entries unused
    Position destination;             // None: the destination is cleared
};

// Index = action - trayin.
constexpr std::array<MovePositions, 7> kMovePositions{{
    {{Position::Cd}, Position::None},
    {{Position::Cd}, Position::None},
    {{Position::In, Position::Cd}, Position::Cd},
    {{Position::In, Position::Tp, Position::Cd}, Position::Pt},
    {{Position::Cd}, Position::Ok},
    {{Position::Pt}, Position::Ok},
    {{Position::Cd}, Position::Ng},
}};

bool isTrayMove(Action action) {
    return action == Action::TrayIn || action == Action::TrayOut;
}

std::string number(std::uint8_t value) {
    return std::to_string(value);
}

bool hasUnitFeature(const TDTXList& unit, autoloader::ModelFeature feature) {
    return autoloader::hasFeature(unit.productId, feature);
}

// An unknown model counts as zero drives, so it shifts the numbering of later slaves by nothing.
std::uint8_t modelDrives(const TDTXList& unit) {
    const auto row = autoloader::findModel(unit.productId);
    return row ? row->drives : 0;
}

// Two-character words are drive letters and compare in any case, so "e:" and "E:" name the same
// drive; device ids must match exactly.
bool sameDriveText(std::string_view a, std::string_view b) {
    return a.size() == 2 && b.size() == 2 ? text::equalsIgnoreCase(a, b) : a == b;
}

bool driveIs(const TItemList& drive, std::string_view word) {
    return drive.driveLetter == word ||
           (word.size() == 2 && text::equalsIgnoreCase(drive.driveLetter, word));
}

void nameDrive(CommandInfo& command, const TItemList& drive, int number) {
    // Only drives in numbered slots whose number fits a byte can be named. The source is tried
    // first, and the else keeps one drive from naming both sides; once renamed to Cd, a side no
    // longer matches any later drive.
    if (drive.type != kItemDrive || !drive.inNumberedSlot() || number > 255) {
        return;
    }
    if (command.fromPos == Position::Drive && driveIs(drive, command.fromWord)) {
        command.fromPos = Position::Cd;
        command.fromWord = positionWord(Position::Cd);
        command.fromNumber = static_cast<std::uint8_t>(number);
    } else if (command.toPos == Position::Drive && driveIs(drive, command.toWord)) {
        command.toPos = Position::Cd;
        command.toWord = positionWord(Position::Cd);
        command.toNumber = static_cast<std::uint8_t>(number);
    }
}

// A's drives keep their slot numbers; the drives of each slave follow on, counted
// by the model's drive count of the slaves before it.
void numberNamedDrives(CommandInfo& command, const TDTXList::Snapshot& unit) {
    // Trace: the master's drives 1 and 2 keep those numbers; a slave chained first numbers its
    // drives from offset 0, and if its model has two drives, the next slave numbers from offset 2.
    // Chained units that are not slaves add nothing.
    int offset = 0;
    for (const TItemList& item : unit.items) {
        nameDrive(command, item, item.position);
        if (item.type != kItemChainedUnit || !item.linkedUnit) {
            continue;
        }
        const auto slave = item.linkedUnit->snapshot();
        if (slave.kind != kKindSlave) {
            continue;
        }
        for (const TItemList& drive : slave.items) {
            nameDrive(command, drive, offset + drive.position);
        }
        offset += modelDrives(*item.linkedUnit);
    }
}

Result<void> resolveDriveNames(CommandInfo& command, const TDTXList::Snapshot& unit) {
    if (command.fromPos != Position::Drive && command.toPos != Position::Drive) {
        return {};
    }
    // Equal positions here mean both sides are Drive; the same drive on both sides is refused
    // before numbering, since renaming would change only the source and leave the destination
    // reported as missing.
    if (command.fromPos == command.toPos && sameDriveText(command.fromWord, command.toWord)) {
        return makeError(fillText(errors::kSameDrive, {command.fromWord, command.toWord}));
    }
    numberNamedDrives(command, unit);
    // A side still Drive after numbering named no drive on this unit or its slaves; the source is
    // reported first.
    if (command.fromPos == Position::Drive) {
        return makeError(fillText(errors::kNoDrive, {command.fromWord}));
    }
    if (command.toPos == Position::Drive) {
        return makeError(fillText(errors::kNoDrive, {command.toWord}));
    }
    return {};
}

Result<void> checkPrefixes(const CommandInfo& command) {
    // Example: for the row with sources In and Cd and destination Cd, IN1 to CD2 passes, while OK1
    // to CD2 fails with the syntax text.
    const auto index =
        static_cast<std::size_t>(command.action) - static_cast<std::size_t>(Action::TrayIn);
    const MovePositions& allowed = kMovePositions[index];
    const bool sourceFits =
        std::any_of(allowed.sources.begin(), allowed.sources.end(), [&](Position position) {
            // None entries fill unused source slots and never match, even when fromPos is None.
            return position != Position::None && command.fromPos == position;
        });
    const bool destinationFits =
        allowed.destination == Position::None || command.toPos == allowed.destination;
    if (!sourceFits || !destinationFits) {
        return makeError(std::string(errors::kSyntax));
    }
    return {};
}

// Later matches override earlier ones, in the order of the unit's items.
class UnitFinder {
public:
    // m_snapshot is built from m_unit, so it must stay declared after m_unit.
    UnitFinder(CommandInfo& command, std::shared_ptr<TDTXList> unit)
        : m_command(command), m_unit(std::move(unit)), m_snapshot(m_unit->snapshot()) {}

    void run() {
        // Bins are matched before items, so a chained unit whose item position equals an input or
        // reject bin number overrides the unit's own bin.
        matchBins();
        int offset = 0;
        for (const TItemList& item : m_snapshot.items) {
            matchOwnItem(item);
            if (item.type == kItemChainedUnit && item.linkedUnit) {
                offset = matchChainedUnit(item, offset);
            }
        }
    }

private:
    bool from(Position position, int number) const {
        return m_command.fromPos == position && m_command.fromNumber == number;
    }
    bool to(Position position, int number) const {
        return m_command.toPos == position && m_command.toNumber == number;
    }

    void matchBins() {
        // IN3 matches only when the unit has at least three input bins; Tp numbers count against
        // printerCount.
        const auto& c = m_command;
        if ((c.fromPos == Position::In && c.fromNumber <= m_snapshot.inBins) ||
            (c.fromPos == Position::Tp && c.fromNumber <= m_snapshot.printerCount)) {
            m_command.fromUnit = m_unit;
        }
        if ((c.toPos == Position::Ok && c.toNumber <= m_snapshot.okBins) ||
            (c.toPos == Position::Ng && c.toNumber <= m_snapshot.ngBins)) {
            m_command.toUnit = m_unit;
        }
    }

    void matchOwnItem(const TItemList& item) {
        if (!item.inNumberedSlot() || (item.type != kItemDrive && item.type != kItemPrinter)) {
            return;
        }
        const Position position = item.type == kItemDrive ? Position::Cd : Position::Pt;
        if (from(position, item.position)) {
            m_command.fromUnit = m_unit;
        }
        if (to(position, item.position)) {
            m_command.toUnit = m_unit;
        }
    }

    // Returns the drive offset for the units after this one.
    int matchChainedUnit(const TItemList& item, int offset) {
        const auto& chained = item.linkedUnit;
        // A chained item's position doubles as an input number for the source and as a reject
        // number for the destination.
        if (from(Position::In, item.position)) {
            m_command.fromUnit = chained;
        }
        if (to(Position::Ng, item.position)) {
            m_command.toUnit = chained;
        }
        const auto snapshot = chained->snapshot();
        const bool slave = snapshot.kind == kKindSlave;
        if (slave) {
            matchSlaveDrives(chained, snapshot, offset);
        }
        // A print from a slave's input bin passes through the slave's first drive,
        // which is numbered from this unit's offset.
        if (from(Position::In, item.position) && m_command.toPos == Position::Pt) {
            m_command.unitOffset = static_cast<std::uint8_t>(offset);
        }
        // Only slaves advance the offset, as in numberNamedDrives, so a drive number resolved
        // there lands on the same slave here.
        return slave ? offset + modelDrives(*chained) : offset;
    }

    void matchSlaveDrives(const std::shared_ptr<TDTXList>& slave,
                          const TDTXList::Snapshot& snapshot, int offset) {
        for (const TItemList& drive : snapshot.items) {
            if (drive.type != kItemDrive || !drive.inNumberedSlot()) {
                continue;
            }
            // unitOffset records the offset of the slave whose drive matched; a later match on
            // either side overwrites it.
            if (from(Position::Cd, offset + drive.position)) {
                m_command.fromUnit = slave;
                m_command.unitOffset = static_cast<std::uint8_t>(offset);
            }
            if (to(Position::Cd, offset + drive.position)) {
                m_command.toUnit = slave;
                m_command.unitOffset = static_cast<std::uint8_t>(offset);
            }
        }
    }

    CommandInfo& m_command;
    std::shared_ptr<TDTXList> m_unit;
    TDTXList::Snapshot m_snapshot;
};

Result<void> checkUnitsFound(CommandInfo& command) {
    // A tray move has one drive, so its source unit also serves as the destination unit.
    if (isTrayMove(command.action)) {
        if (!command.fromUnit) {
            return makeError(
                fillText(errors::kDriveUnit, {command.fromWord, number(command.fromNumber)}));
        }
        command.toUnit = command.fromUnit;
        return {};
    }
    if (!command.fromUnit) {
        return makeError(
            fillText(errors::kFromUnit, {command.fromWord, number(command.fromNumber)}));
    }
    if (!command.toUnit) {
        return makeError(fillText(errors::kToUnit, {command.toWord, number(command.toNumber)}));
    }
    return {};
}

Result<void> checkMoveRules(const CommandInfo& command, std::uint8_t unitKind) {
    const auto& c = command;
    const Error invalid = makeError(std::string(errors::kInvalidRule));
    const bool fromDrive = c.fromPos == Position::Cd;
    // Drive 2 to reject bin 1 needs the kSecondDriveRejects feature on the source unit.
    if (fromDrive && c.fromNumber == 2 && c.toPos == Position::Ng && c.toNumber == 1 &&
        !hasUnitFeature(*c.fromUnit, autoloader::kSecondDriveRejects)) {
        return invalid;
    }
    if (fromDrive && c.toPos == Position::Cd) {
        // The same drive number on both sides is refused by number alone, whichever units were
        // found.
        if (c.fromNumber == c.toNumber) {
            return makeError(fillText(errors::kSamePosition, {c.fromWord, number(c.fromNumber),
                                                              c.toWord, number(c.toNumber)}));
        }
        // Otherwise only drive 1 to drive 2 is allowed, and the feature is read from the command's
        // autoloader, not from the source unit.
        if (c.fromNumber != 1 || c.toNumber != 2 ||
            !hasUnitFeature(*c.autoloader, autoloader::kTwoDrivePick)) {
            return invalid;
        }
    }
    // For unit kinds from kFirstChainedMasterKind up, input-to-drive and drive-to-reject moves
    // must start and end on the same unit; tray moves never count here, because their destination
    // is None.
    const bool staysInOneUnit = (c.fromPos == Position::In && c.toPos == Position::Cd) ||
                                (fromDrive && c.toPos == Position::Ng);
    constexpr std::uint8_t kFirstChainedMasterKind = 5;
    if (unitKind >= kFirstChainedMasterKind && staysInOneUnit && c.fromUnit != c.toUnit) {
        return invalid;
    }
    return {};
}

}  // namespace

Result<void> checkDiscMove(CommandInfo& command) {
    const auto unit = command.autoloader->snapshot();
    // Clearing the destination first keeps the drive argument, which readPosition copies to both
    // sides, from tripping the same-drive check and the destination lookups.
    if (isTrayMove(command.action)) {
        command.toPos = Position::None;
        command.toWord.clear();
        command.toNumber = 0;
    }
    // Names must become numbered drives before the table check, since Drive fits no row, and the
    // table check runs before UnitFinder so the finder sees only allowed places.
    if (auto named = resolveDriveNames(command, unit); !named) {
        return named;
    }
    if (auto prefixes = checkPrefixes(command); !prefixes) {
        return prefixes;
    }
    UnitFinder(command, command.autoloader).run();
    if (auto found = checkUnitsFound(command); !found) {
        return found;
    }
    return checkMoveRules(command, unit.kind);
}

}  // namespace lodestack::traybot
