/*
 * Answers each block with a simrobot controller built fresh over the shared unit state and the
 * test's clock, then queues the chunks it gives; reads hand them out oldest first, and an empty
 * queue reads as an empty string, not an error.
 */
#include "traybot/tests/controller_link.h"

#include "sim/simrobot/controller.h"
#include "sim/simrobot/drive_bay.h"

namespace lodestack::traybot::testing {

ControllerLink::ControllerLink(std::string name, simrobot::UnitState& state, Now now)
    : m_name(std::move(name)), m_state(state), m_now(std::move(now)) {}

Result<void> ControllerLink::write(const CommandBytes& block) {
    const simrobot::DriveBay bay(m_name, m_state.drives);
    simrobot::Controller controller(m_state, bay, m_now());
    for (std::string& chunk : controller.answer(block)) {
        m_chunks.push_back(std::move(chunk));
    }
    return {};
}

Result<std::string> ControllerLink::read() {
    if (m_chunks.empty()) {
        return std::string();
    }
    std::string chunk = std::move(m_chunks.front());
    m_chunks.pop_front();
    return chunk;
}

}  // namespace lodestack::traybot::testing
