#pragma once
// The first half of an evaluation: the unit's items sorted into drive, failed-drive
// and printer slots, vanished items dropped, chained units accepted as slaves or
// detached, and the drives and printers counted.

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "platform/virtual/autoloader_models.h"
#include "traybot/evaluation/evaluation_facts.h"

namespace lodestack::traybot {

struct Slots {
    std::uint8_t kindNow = 0;
    unsigned writers = 0;
    unsigned printers = 0;
    // Indexes into the unit's items.
    std::array<std::optional<std::size_t>, 2> drive;
    std::array<std::optional<std::size_t>, 2> failed;
    std::vector<std::optional<std::size_t>> printer;  // one per printer of the model
};

Slots sortSlots(UnitFacts& unit, ChainedFacts& chained, const autoloader::ModelRow& model,
                EvaluationOutcome& outcome);

}  // namespace lodestack::traybot
