#pragma once
// The publishing steps of an evaluation, each one a function over the unit's facts
// and the slots found for it.

#include <string>
#include <string_view>

#include "traybot/evaluation/slot_sorting.h"

namespace lodestack::traybot {

// Values go to the unit's status file (in memory) and, where asked, to its registry
// key or subkey. An empty value is written as a single space in the file.
class Publisher {
public:
    Publisher(UnitFacts& unit, EvaluationOutcome& outcome) : m_unit(unit), m_outcome(outcome) {}

    void both(std::string_view section, std::string_view key, std::string_view value,
              std::string_view subkey = {});
    void number(std::string_view key, unsigned value);
    void file(std::string_view section, std::string_view key, std::string_view value);
    UnitFacts& unit() { return m_unit; }
    EvaluationOutcome& outcome() { return m_outcome; }

private:
    UnitFacts& m_unit;
    EvaluationOutcome& m_outcome;
};

// The model name, slave lines and bin counts of a master.
void publishMasterModel(Publisher& publisher, const Slots& slots, const ChainedFacts& chained,
                        bool final);
// The drive or printer sections and the counts.
void publishSlots(Publisher& publisher, Slots& slots, const autoloader::ModelRow& model);
// The status text and the ready flag.
void evaluateStatusText(UnitFacts& unit, const Slots& slots, const autoloader::ModelRow& model);

}  // namespace lodestack::traybot
