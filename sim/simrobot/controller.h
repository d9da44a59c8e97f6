#pragma once
// The robot controller of a simulated unit: takes one 8-byte command block and gives
// the reply chunks a real controller would, moving discs between the bins, the arm,
// the printer and the drive trays. The host relies only on the reply markers:
// a final chunk with "AT+", "AT+E01" motor error, "AT+E02"/"AT+E03" full bin,
// "AT+S00" empty input bin, "AT+S01" nothing reached the drive, "AT+S12" disc left in
// the tray, "{E0002}" a full bin in the status reply, "PT30S" the twin printer model.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/simrobot/drive_bay.h"
#include "sim/simrobot/unit_state.h"

namespace lodestack::simrobot {

using Block = std::array<std::uint8_t, 8>;

inline constexpr std::int64_t kPrintMs = 2000;

class Controller {
public:
    Controller(UnitState& state, const DriveBay& bay, std::int64_t nowMs)
        : m_state(state), m_bay(bay), m_nowMs(nowMs) {}

    // The chunks to send, in order; none when the controller keeps silent.
    std::vector<std::string> answer(const Block& block);

    // "AT+OK" and one character per sensor from index 5 on.
    std::string sensorReply() const;

private:
    std::vector<std::string> statusReply() const;
    std::vector<std::string> readId(std::uint8_t firstDigit, std::size_t count) const;
    std::vector<std::string> takeIdBlock(const Block& block);
    std::string motion(char letter, std::uint8_t argument);
    std::string takeFromInput(bool forPrinter);
    std::string pick(std::uint8_t argument);
    std::string putDown(bool reject);
    std::string putIntoDrive();
    std::string moveToStack(std::vector<SimDisc>& stack, bool full, const char* fullMarker);
    bool printing() const { return m_nowMs < m_state.printingUntilMs; }

    UnitState& m_state;
    const DriveBay& m_bay;
    std::int64_t m_nowMs;
};

}  // namespace lodestack::simrobot
