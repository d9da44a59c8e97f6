/*
 * Publishes a master unit's model name, SLAVE lines and bin counts. It works only when the sorted
 * kind is a master kind and has changed or the evaluation is final. It then stores the kind,
 * publishes Model from the named-kind table, rewrites the SLAVEn= lines starting after the "Model"
 * line, and publishes IN_Bin and NG_Bin.
 */
#include <cstdio>

#include "traybot/evaluation/evaluation_steps.h"

namespace lodestack::traybot {

namespace {

constexpr std::uint8_t kKindOneSlave = 5;
constexpr std::uint8_t kKindTwinSlave = 7;
constexpr std::size_t kFirstSlaveLine = 2;  // after the section line and "Model"

std::string slaveKey(unsigned number) {
    char key[16];
    // For example, number 2 gives "SLAVE2=".
    std::snprintf(key, sizeof key, "SLAVE%u=", number);
    return key;
}

// The robot IDs of the accepted slaves, in item order.
std::vector<std::string> slaveIds(const UnitFacts& unit, const ChainedFacts& chained) {
    std::vector<std::string> ids;
    for (const TItemList& item : unit.items) {
        if (item.type != kItemChainedUnit || !item.linkedUnit) {
            continue;
        }
        const auto found = chained.find(item.linkedUnit.get());
        // Chained units that are missing from the facts, or are not of kind kKindSlave, add no ID.
        if (found != chained.end() && found->second.kind == kKindSlave) {
            ids.push_back(found->second.robotId);
        }
    }
    return ids;
}

void writeSlaveLines(std::vector<std::string>& lines, const std::vector<std::string>& ids,
                     std::uint8_t kind) {
    std::size_t index = kFirstSlaveLine;
    for (unsigned number = 1; number <= ids.size(); ++number, ++index) {
        const std::string key = slaveKey(number);
        const std::string line = key + ids[number - 1];
        // A line already holding this key is replaced in place. Otherwise the new line is
        // inserted, at the end when the list is shorter than index.
        if (index < lines.size() && lines[index].starts_with(key)) {
            lines[index] = line;
        } else {
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(std::min(index, lines.size())),
                         line);
        }
    }
    // For these kinds, leftover SLAVE lines after the new ones are erased. For example, one ID
    // over a file with SLAVE1 and SLAVE2 removes SLAVE2. Other kinds keep the lines that follow.
    const bool dropsFollowing =
        kind == kKindMaster || kind == kKindOneSlave || kind == kKindTwinSlave;
    while (dropsFollowing && index < lines.size() &&
           lines[index].find("SLAVE") != std::string::npos) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    }
}

}  // namespace

void publishMasterModel(Publisher& publisher, const Slots& slots, const ChainedFacts& chained,
                        bool final) {
    UnitFacts& unit = publisher.unit();
    // A kind below kKindMaster publishes nothing. A non-final evaluation with an unchanged kind
    // publishes nothing either.
    if (slots.kindNow < kKindMaster || (!final && unit.kind == slots.kindNow)) {
        return;
    }
    unit.kind = slots.kindNow;
    publisher.both(unit.robotId, "Model",
                   autoloader::kNamedKindModels[unit.kind - autoloader::kFirstNamedKind]);
    if (unit.kind >= kKindOneSlave) {
        writeSlaveLines(unit.statusLines, slaveIds(unit, chained), unit.kind);
    } else {
        // Kinds below kKindOneSlave write no IDs; for kKindMaster this also erases the existing
        // SLAVE lines.
        writeSlaveLines(unit.statusLines, {}, unit.kind);
    }
    // kKindTwinSlave gives 1 bin; every other kind gives its distance from kKindMaster, so
    // kKindMaster itself gives 0.
    const unsigned bins = unit.kind == kKindTwinSlave ? 1 : unit.kind - kKindMaster;
    publisher.number("IN_Bin", bins);
    publisher.number("NG_Bin", bins);
}

}  // namespace lodestack::traybot
