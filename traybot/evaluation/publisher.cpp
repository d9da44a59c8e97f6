/*
 * Publisher writes values into the unit's in-memory status lines. both also queues a matching
 * registry value in the outcome, in call order. number publishes in the unit's own robot ID
 * section.
 */
#include "traybot/evaluation/evaluation_steps.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot {

void Publisher::both(std::string_view section, std::string_view key, std::string_view value,
                     std::string_view subkey) {
    file(section, key, value);
    // The registry value is only queued in the outcome here, not written to the registry.
    m_outcome.registry.push_back({std::string(subkey), std::string(key), std::string(value)});
}

void Publisher::number(std::string_view key, unsigned value) {
    both(m_unit.robotId, key, std::to_string(value));
}

void Publisher::file(std::string_view section, std::string_view key, std::string_view value) {
    setStatusKey(m_unit.statusLines, section, key, value);
}

}  // namespace lodestack::traybot
