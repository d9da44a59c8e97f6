#pragma once
// A robot link to simrobot's controller in this process: each block is answered at
// once, its chunks go out as the controller gives them, and nothing waiting is an
// empty read.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "sim/simrobot/unit_state.h"
#include "traybot/robot/robot_link.h"

namespace lodestack::traybot::testing {

class ControllerLink final : public RobotLink {
public:
    // The controller's clock in milliseconds: the time the test has let pass.
    using Now = std::function<std::int64_t()>;

    ControllerLink(std::string name, simrobot::UnitState& state, Now now);

    Result<void> write(const CommandBytes& block) override;
    Result<std::string> read() override;

private:
    std::string m_name;
    simrobot::UnitState& m_state;
    Now m_now;
    std::deque<std::string> m_chunks;
};

}  // namespace lodestack::traybot::testing
