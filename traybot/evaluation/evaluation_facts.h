#pragma once
// What one evaluation of a unit reads and changes, as plain values: a copy of the
// unit's record, what it knows of the units chained to it, and what is to be done
// outside the record (registry values, changes to chained units, workers to start).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

// The unit behind a chained-unit item.
struct ChainedUnitFacts {
    std::uint16_t productId = 0;
    std::uint8_t kind = 0;
    bool checking = false;
    bool hasRegistryKey = false;
    std::string robotId;
    std::uint8_t presentDrives = 0;
};
using ChainedFacts = std::map<const TDTXList*, ChainedUnitFacts>;

struct UnitFacts {
    std::uint16_t productId = 0;
    std::uint8_t kind = 0;
    std::uint8_t settleCount = kSettleEvaluations;
    std::uint8_t okBins = 0;
    std::uint8_t writerCount = 0;
    std::uint8_t printerCount = 0;
    bool ready = false;
    bool full = false;
    bool motorError = false;
    bool busy = false;
    std::string robotId;
    std::string statusText;
    std::vector<TItemList> items;
    std::vector<std::string> statusLines;
    // Units holding a caller that have a chained-unit item linked to this one.
    unsigned heldUnitsChainingHere = 0;
};

struct RegistryValue {
    std::string subkey;  // empty: the unit's own key
    std::string name;
    std::string value;
};

struct SlaveChange {
    std::shared_ptr<TDTXList> unit;
    bool attached = false;  // false: detached
};

struct EvaluationOutcome {
    bool published = false;  // the row is to be updated and the status file saved
    std::vector<RegistryValue> registry;
    std::vector<SlaveChange> slaves;
    enum class ModeSwitch { None, Use, Release };
    ModeSwitch modeSwitch = ModeSwitch::None;  // a use/release worker to start
    bool fullWait = false;                     // a full wait to start
};

// One evaluation of the unit: `unit` and `chained` are brought up to date.
EvaluationOutcome evaluateUnit(UnitFacts& unit, ChainedFacts& chained);

}  // namespace lodestack::traybot
