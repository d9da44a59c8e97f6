/*
 * Sends the use or release block to a printer or twin-drive unit, saves a motor failure as the
 * unit's status, and frees the unit in every case.
 */
#include "traybot/actions/use_release_thread.h"

#include "traybot/actions/action_texts.h"
#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

std::optional<CommandBlock> modeBlock(std::uint16_t productId, TUseRelThread::Mode mode) {
    const bool use = mode == TUseRelThread::Mode::Use;
    if (productId == autoloader::kPrinterUnitProduct) {
        return use ? kPrinterUse : kPrinterRelease;
    }
    if (productId == autoloader::kTwinDriveProduct) {
        return use ? kFlipper02 : kFlipper00;
    }
    // Other products have no mode block; for them only the motor check and the freeing take place.
    return std::nullopt;
}

}  // namespace

void TUseRelThread::run() {
    TDTXList& unit = *m_unit;
    if (const auto block = modeBlock(unit.productId, m_mode)) {
        m_ports.robot.exchange(unit, *block);
    }
    // A motor error flag already set on the unit also produces the failure status here.
    if (unit.motorError) {
        setStatusText(unit, results::kMotorFailure);
        m_ports.status.setStatus(unit, results::kMotorFailure);
        m_ports.status.save(unit);
    }
    unit.busy = false;
}

}  // namespace lodestack::traybot
