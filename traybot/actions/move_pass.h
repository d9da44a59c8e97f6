#pragma once
// One pass of a disc move: the checks and exchanges in their fixed order, each
// failure ending the pass on the side (source or destination) it belongs to.

#include <optional>
#include <string>

#include "traybot/actions/move_leg.h"
#include "traybot/actions/robot_steps.h"

namespace lodestack::traybot {

struct PassOutcome {
    enum class Side { None, Source, Destination };
    Side failedSide = Side::None;
    std::string text;     // the failure, when there is one
    bool broken = false;  // a failed exchange or a motor error ended the pass
    bool printStarted = false;

    bool ok() const { return failedSide == Side::None && !broken; }
};

class MovePass {
public:
    MovePass(RobotSteps& steps, const MoveLeg& leg) : m_steps(steps), m_leg(leg) {}
    PassOutcome run();

private:
    PassOutcome moveTray(bool open);
    PassOutcome discMove();
    bool checkInputBin(PassOutcome& outcome);
    bool takeFromInputBin(PassOutcome& outcome);
    bool openDestination(PassOutcome& outcome);
    bool prepareRejectBin();
    bool pickFromSourceDrive(PassOutcome& outcome);
    bool pickOnce(const TItemList& drive, const std::optional<autoloader::TraySensorRow>& row,
                  bool openFirst, bool& taken, PassOutcome& outcome);
    bool closeDestination(PassOutcome& outcome);
    bool deliver(PassOutcome& outcome);
    bool send(TDTXList& unit, const CommandBlock& block);

    // Records a step that did not go on; false so callers can return it directly.
    static bool fail(PassOutcome& outcome, const StepResult& step, PassOutcome::Side side);

    RobotSteps& m_steps;
    const MoveLeg& m_leg;
    std::optional<TItemList> m_destinationDrive;
    std::optional<autoloader::TraySensorRow> m_destinationRow;
};

}  // namespace lodestack::traybot
