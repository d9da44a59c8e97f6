/*
 * Sends a raw command block to the unit and answers with whatever reply text was read, even an
 * incomplete one.
 */
#include "traybot/actions/dtx_cmd_thread.h"

namespace lodestack::traybot {

void TDTXCmdThread::run() {
    const ExchangeReply reply =
        m_ports.robot.exchange(*m_unit, m_command.rawCommand, kReplyCapacityRaw);
    m_command.resultText = reply.text;
    // The unit is freed before `done` is set, so a command admitted once `done` is seen finds the
    // unit free.
    m_unit->busy = false;
    m_command.done = true;
}

}  // namespace lodestack::traybot
