/*
 * Carries out one single-step disc movement for a command. checkBeforeMove reads the input bin and
 * tray sensors, and move sends one movement block only when those checks pass. finish always runs
 * last: it turns the StepResult into the command's answer and the unit's published status, and it
 * clears the unit's busy flag before marking the command done.
 */
#include "traybot/actions/single_thread.h"

#include <array>

#include "traybot/actions/action_texts.h"
#include "traybot/actions/outcome_publishing.h"
#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

}  // namespace

void TSingleThread::run() {
    StepResult outcome = checkBeforeMove();
    if (outcome.isOk()) {
        outcome = move();
    }
    finish(outcome);
}

StepResult TSingleThread::checkBeforeMove() {
    TDTXList& unit = *m_unit;
    // Only a drop reads the input bin. For an unknown product the sensor index falls back to 0 and
    // the empty value to '0'. A failed query breaks the step off rather than failing it.
    if (m_command.action == Action::Drop) {
        const auto model = autoloader::findModel(unit.productId);
        const std::uint8_t sensor = model ? model->inputSensor : 0;
        const auto empty = m_steps.sensorReads(unit, sensor, model ? model->inputEmpty : '0');
        if (!empty) {
            return StepResult::broken();
        }
        if (*empty) {
            return StepResult::failure(results::kNoDisc);
        }
    }
    // Tray checks use the sensor row of drive 1; a product without such a row skips them all.
    const auto row = traySensorRow(unit.productId, 1);
    return row ? checkTray(*row) : StepResult::ok();
}

StepResult TSingleThread::checkTray(const autoloader::TraySensorRow& row) {
    TDTXList& unit = *m_unit;
    // This relies on enum order. PutdownF and later actions fail when the tray sensor reads out.
    // Earlier actions fail when it reads in; after that, a drop fails on a disc in the tray and a
    // pickup fails on an empty one.
    if (m_command.action >= Action::PutdownF) {
        return m_steps.checkSensor(unit, row, row.traySensor, row.trayOut,
                                   results::kTrayCloseFailed);
    }
    StepResult step =
        m_steps.checkSensor(unit, row, row.traySensor, row.trayIn, results::kTrayOpenFailed);
    if (!step.isOk()) {
        return step;
    }
    if (m_command.action == Action::Drop) {
        return m_steps.checkSensor(unit, row, row.discSensor, row.disc, results::kTrayDisc);
    }
    return m_steps.checkSensor(unit, row, row.discSensor, row.empty, results::kNoDisc);
}

StepResult TSingleThread::move() {
    struct Movement {
        CommandBlock block;
        std::string_view marker;  // in the reply: the movement failed
        std::string_view failure;
    };
    static constexpr std::array<Movement, 4> kMovements{{
        {kTakeFromInputBin, "AT+S00", results::kNoDisc},
        {kPickFromTray, "AT+S12", results::kTrayDisc},
        {kPutDown, {}, {}},
        {kPutDownAtRejectBin, {}, {}},
    }};
    // The index is the action's offset from Drop, so Drop takes entry 0 and PutdownF entry 2. The
    // four actions from Drop onward must keep this table's order.
    const Movement& movement = kMovements[static_cast<std::size_t>(m_command.action) -
                                          static_cast<std::size_t>(Action::Drop)];
    const auto reply = m_steps.send(*m_unit, movement.block);
    if (!reply) {
        return StepResult::broken();
    }
    // Put-down movements carry no marker, so any whole reply counts as success.
    if (!movement.marker.empty() && contains(*reply, movement.marker)) {
        return StepResult::failure(movement.failure);
    }
    return StepResult::ok();
}

void TSingleThread::finish(const StepResult& outcome) {
    TDTXList& unit = *m_unit;
    StatusStore& status = m_steps.ports().status;
    std::string result = outcome.text;
    // A motor error replaces any other result text, including an empty one from a step that
    // succeeded.
    if (unit.motorError) {
        result = results::kMotorFailure;
    }
    bool written = false;
    if (!result.empty()) {
        publishFailure(status, unit, result);
        written = true;
    } else if (outcome.kind == StepResult::Kind::Broken) {
        result = results::kOffline;
    } else {
        written = restoreStatus(status, unit);
    }
    if (written) {
        status.save(unit);
    }
    unit.busy = false;
    m_command.resultText = result.empty() ? std::string(results::kDone) : result;
    m_command.done = true;
}

}  // namespace lodestack::traybot
