#include "traybot/commands/disc_move_check.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>

#include "platform/text/text.h"
#include "traybot/commands/command_texts.h"
#include "traybot/commands/command_words.h"
#include "traybot/commands/fill_text.h"
#include "traybot/units/model_table.h"

namespace lodestack::traybot {

namespace {

struct MovePrefixes {
    std::array<std::string_view, 3> sources;  // empty entries unused
    std::string_view destination;             // empty: the destination is cleared
};

// Index = action - trayin.
constexpr std::array<MovePrefixes, 7> kMovePrefixes{{
    {{"CD"}, ""},
    {{"CD"}, ""},
    {{"IN", "CD"}, "CD"},
    {{"IN", "TP", "CD"}, "PT"},
    {{"CD"}, "OK"},
    {{"PT"}, "OK"},
    {{"CD"}, "NG"},
}};

bool isPrefix(std::string_view position, std::string_view prefix) {
    return text::equalsIgnoreCase(position, prefix);
}

bool isTrayMove(std::uint8_t action) {
    return action == kActionTrayin || action == kActionTrayout;
}

std::string number(std::uint8_t value) {
    return std::to_string(value);
}

bool hasUnitFeature(const TDTXList& unit, ModelFeature feature) {
    return hasFeature(unit.productId, feature);
}

std::uint8_t modelDrives(const TDTXList& unit) {
    const auto row = findModel(unit.productId);
    return row ? row->drives : 0;
}

bool sameDriveText(std::string_view a, std::string_view b) {
    return a.size() == 2 && b.size() == 2 ? text::equalsIgnoreCase(a, b) : a == b;
}

bool driveIs(const TItemList& drive, std::string_view word) {
    return drive.driveLetter == word ||
           (word.size() == 2 && text::equalsIgnoreCase(drive.driveLetter, word));
}

void nameDrive(CommandInfo& command, const TItemList& drive, int number) {
    if (drive.type != kItemDrive || !drive.inNumberedSlot() || number > 255) {
        return;
    }
    if (isDriveWord(command.fromPos) && driveIs(drive, command.fromPos)) {
        command.fromPos = "CD";
        command.fromNumber = static_cast<std::uint8_t>(number);
    } else if (isDriveWord(command.toPos) && driveIs(drive, command.toPos)) {
        command.toPos = "CD";
        command.toNumber = static_cast<std::uint8_t>(number);
    }
}

// A's drives keep their slot numbers; the drives of each slave follow on, counted
// by the model's drive count of the slaves before it.
void numberNamedDrives(CommandInfo& command, const TDTXList::Snapshot& unit) {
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
    if (!isDriveWord(command.fromPos) && !isDriveWord(command.toPos)) {
        return {};
    }
    if (sameDriveText(command.fromPos, command.toPos)) {
        return makeError(fillText(errors::kSameDrive, {command.fromPos, command.toPos}));
    }
    numberNamedDrives(command, unit);
    for (const std::string* position : {&command.fromPos, &command.toPos}) {
        if (isDriveWord(*position)) {
            return makeError(fillText(errors::kNoDrive, {*position}));
        }
    }
    return {};
}

Result<void> checkPrefixes(const CommandInfo& command) {
    const MovePrefixes& allowed = kMovePrefixes[command.action - kActionTrayin];
    const bool sourceFits =
        std::any_of(allowed.sources.begin(), allowed.sources.end(), [&](std::string_view prefix) {
            return !prefix.empty() && isPrefix(command.fromPos, prefix);
        });
    const bool destinationFits =
        allowed.destination.empty() || isPrefix(command.toPos, allowed.destination);
    if (!sourceFits || !destinationFits) {
        return makeError(std::string(errors::kSyntax));
    }
    return {};
}

// Later matches override earlier ones, in the order of the unit's items.
class UnitFinder {
public:
    UnitFinder(CommandInfo& command, std::shared_ptr<TDTXList> unit)
        : m_command(command), m_unit(std::move(unit)), m_snapshot(m_unit->snapshot()) {}

    void run() {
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
    bool from(std::string_view prefix, int number) const {
        return isPrefix(m_command.fromPos, prefix) && m_command.fromNumber == number;
    }
    bool to(std::string_view prefix, int number) const {
        return isPrefix(m_command.toPos, prefix) && m_command.toNumber == number;
    }

    void matchBins() {
        const auto& c = m_command;
        if ((isPrefix(c.fromPos, "IN") && c.fromNumber <= m_snapshot.inBins) ||
            (isPrefix(c.fromPos, "TP") && c.fromNumber <= m_snapshot.printerCount)) {
            m_command.fromUnit = m_unit;
        }
        if ((isPrefix(c.toPos, "OK") && c.toNumber <= m_snapshot.okBins) ||
            (isPrefix(c.toPos, "NG") && c.toNumber <= m_snapshot.ngBins)) {
            m_command.toUnit = m_unit;
        }
    }

    void matchOwnItem(const TItemList& item) {
        if (!item.inNumberedSlot() || (item.type != kItemDrive && item.type != kItemPrinter)) {
            return;
        }
        const std::string_view prefix = item.type == kItemDrive ? "CD" : "PT";
        if (from(prefix, item.position)) {
            m_command.fromUnit = m_unit;
        }
        if (to(prefix, item.position)) {
            m_command.toUnit = m_unit;
        }
    }

    // Returns the drive offset for the units after this one.
    int matchChainedUnit(const TItemList& item, int offset) {
        const auto& chained = item.linkedUnit;
        if (from("IN", item.position)) {
            m_command.fromUnit = chained;
        }
        if (to("NG", item.position)) {
            m_command.toUnit = chained;
        }
        const auto snapshot = chained->snapshot();
        const bool slave = snapshot.kind == kKindSlave;
        if (slave) {
            matchSlaveDrives(chained, snapshot, offset);
        }
        // A print from a slave's input bin passes through the slave's first drive,
        // which is numbered from this unit's offset.
        if (from("IN", item.position) && isPrefix(m_command.toPos, "PT")) {
            m_command.unitOffset = static_cast<std::uint8_t>(offset);
        }
        return slave ? offset + modelDrives(*chained) : offset;
    }

    void matchSlaveDrives(const std::shared_ptr<TDTXList>& slave,
                          const TDTXList::Snapshot& snapshot, int offset) {
        for (const TItemList& drive : snapshot.items) {
            if (drive.type != kItemDrive || !drive.inNumberedSlot()) {
                continue;
            }
            if (from("CD", offset + drive.position)) {
                m_command.fromUnit = slave;
                m_command.unitOffset = static_cast<std::uint8_t>(offset);
            }
            if (to("CD", offset + drive.position)) {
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
    if (isTrayMove(command.action)) {
        if (!command.fromUnit) {
            return makeError(
                fillText(errors::kDriveUnit, {command.fromPos, number(command.fromNumber)}));
        }
        command.toUnit = command.fromUnit;
        return {};
    }
    if (!command.fromUnit) {
        return makeError(
            fillText(errors::kFromUnit, {command.fromPos, number(command.fromNumber)}));
    }
    if (!command.toUnit) {
        return makeError(fillText(errors::kToUnit, {command.toPos, number(command.toNumber)}));
    }
    return {};
}

Result<void> checkMoveRules(const CommandInfo& command, std::uint8_t unitKind) {
    const auto& c = command;
    const Error invalid = makeError(std::string(errors::kInvalidRule));
    const bool fromDrive = isPrefix(c.fromPos, "CD");
    if (fromDrive && c.fromNumber == 2 && isPrefix(c.toPos, "NG") && c.toNumber == 1 &&
        !hasUnitFeature(*c.fromUnit, kSecondDriveRejects)) {
        return invalid;
    }
    if (fromDrive && isPrefix(c.toPos, "CD")) {
        if (c.fromNumber == c.toNumber) {
            return makeError(fillText(errors::kSamePosition, {c.fromPos, number(c.fromNumber),
                                                              c.toPos, number(c.toNumber)}));
        }
        if (c.fromNumber != 1 || c.toNumber != 2 || !hasUnitFeature(*c.autoloader, kTwoDrivePick)) {
            return invalid;
        }
    }
    const bool staysInOneUnit = (isPrefix(c.fromPos, "IN") && isPrefix(c.toPos, "CD")) ||
                                (fromDrive && isPrefix(c.toPos, "NG"));
    constexpr std::uint8_t kFirstChainedMasterKind = 5;
    if (unitKind >= kFirstChainedMasterKind && staysInOneUnit && c.fromUnit != c.toUnit) {
        return invalid;
    }
    return {};
}

}  // namespace

Result<void> checkDiscMove(CommandInfo& command) {
    const auto unit = command.autoloader->snapshot();
    if (isTrayMove(command.action)) {
        command.toPos.clear();
        command.toNumber = 0;
    }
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
