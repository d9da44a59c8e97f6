/*
 * Answers each 8-byte command block from the host with reply chunks, reading and changing the
 * shared UnitState and the drive trays through DriveBay. answer first honours the silent fault,
 * then feeds any pending ID-write data blocks, and otherwise dispatches on the block's command
 * letter. Motion commands move one disc at a time between the input bin, the arm, the printer, the
 * trays and the output or reject bins. The arm holds at most one disc, and when a bin is full the
 * disc stays on the arm. The nowMs given at construction is used only to tell whether a print is
 * still running.
 */
#include "sim/simrobot/controller.h"

#include <algorithm>
#include <optional>

#include "platform/virtual/autoloader_models.h"

namespace lodestack::simrobot {

namespace {

// Reply markers the host tests for; kOk ends every successful reply.
constexpr const char* kOk = "AT+OK";
constexpr const char* kMotorError = "AT+E01";
constexpr const char* kOutputFull = "AT+E02";
constexpr const char* kRejectFull = "AT+E03";
constexpr const char* kInputEmpty = "AT+S00";
constexpr const char* kNothingArrived = "AT+S01";
constexpr const char* kDiscLeftInTray = "AT+S12";
constexpr const char* kUnknownCommand = "AT+NA";

// A stored robot ID of any other length counts as never set.
constexpr std::size_t kIdDigits = 14;
constexpr std::size_t kSensorCount = 24;
// sensorReply builds all 24 sensor characters and then drops the first 5. The reply is "AT+OK" (5
// characters) plus sensors 5 to 23 (19 characters), 24 in all.
constexpr std::size_t kSensorsStart = 5;  // after "AT+OK"
constexpr std::size_t kPrinterBusySensor = 12;
constexpr std::size_t kBinClearSensor = 15;

// Gives the opposite sensor character; any value other than '1' gives '1'.
char other(char value) {
    return value == '1' ? '0' : '1';
}

}  // namespace

std::vector<std::string> Controller::answer(const Block& block) {
    // A silent unit sends nothing, not even for pending ID data blocks.
    if (m_state.faults.silent) {
        return {};
    }
    // After a 'W' block, the next two blocks are ID data whatever they contain, so this check
    // comes before reading the letter.
    if (m_state.idBlocksPending > 0) {
        return takeIdBlock(block);
    }
    // Byte 2 holds the command letter and byte 3 its argument.
    const char letter = static_cast<char>(block[2]);
    switch (letter) {
        case '?':
            return statusReply();
        case 'C':
            return {sensorReply()};
        case 'I':
            // The ID is read in two halves: byte 4 equal to 0 gives digits 0 to 7, and any other
            // value gives digits 8 to 13, which is 8 + 6 = 14.
            if (block[3] == 0x01) {
                return block[4] == 0x00 ? readId(0, 8) : readId(8, 6);
            }
            return {kOk};
        case 'W':
            // Starting an ID write replies with a bare "OK" and expects two data blocks next.
            m_state.idBlocksPending = 2;
            m_state.idWriteBuffer.clear();
            return {"OK"};
        default:
            return {motion(letter, block[3])};
    }
}

std::vector<std::string> Controller::statusReply() const {
    // A motor error replaces the bin state with E0001 and ends with AT+E01.
    if (m_state.faults.motorError) {
        return {"STATUS{E0001}", kMotorError};
    }
    std::string status = m_state.outputFull() ? "STATUS{E0002}" : "STATUS{E0000}";
    if (m_state.twin) {
        status += "PT30S";
    }
    return {status, kOk};
}

// The stored ID as an "OK" chunk, the digit chunk and a final chunk; a unit that was
// never given an ID answers without digits.
std::vector<std::string> Controller::readId(std::uint8_t firstDigit, std::size_t count) const {
    // For an unset ID, count 'F' characters fill the chunk, so the first half reads "FFFFFFFF".
    std::string digits = m_state.robotId.size() == kIdDigits
                             ? m_state.robotId.substr(firstDigit, count)
                             : std::string(count, 'F');
    return {"OK", digits, kOk};
}

std::vector<std::string> Controller::takeIdBlock(const Block& block) {
    // Zero bytes are skipped, so the padding in each 8-byte block never enters the ID.
    for (std::uint8_t byte : block) {
        if (byte != 0) {
            m_state.idWriteBuffer += static_cast<char>(byte);
        }
    }
    // The ID is stored only after the second block, and only if it is exactly 14 decimal digits
    // and idWriteFails is off. Either way the reply is AT+OK, and a rejected ID leaves the old one
    // in place.
    if (--m_state.idBlocksPending == 0) {
        const std::string& id = m_state.idWriteBuffer;
        const bool digits = id.size() == kIdDigits && std::all_of(id.begin(), id.end(), [](char c) {
                                return c >= '0' && c <= '9';
                            });
        if (digits && !m_state.faults.idWriteFails) {
            m_state.robotId = id;
        }
        m_state.idWriteBuffer.clear();
    }
    return {kOk};
}

std::string Controller::motion(char letter, std::uint8_t argument) {
    // Letters outside this set get AT+NA before the motor fault is checked.
    static constexpr std::string_view kMotionLetters = "RGTFP";
    if (kMotionLetters.find(letter) == std::string_view::npos) {
        return kUnknownCommand;
    }
    if (m_state.faults.motorError) {
        return kMotorError;
    }
    switch (letter) {
        case 'R':
            switch (argument) {
                // R arguments: 0x01 takes from input into a tray, 0x90 takes from input into the
                // printer, 0x02 puts down as the flipper says, 0x03 rejects, and 0x04 loads the
                // drive. 0x99 rejects only if the arm holds a disc.
                case 0x01:
                    return takeFromInput(false);
                case 0x90:
                    return takeFromInput(true);
                case 0x02:
                    return putDown(m_state.flipperToReject());
                case 0x03:
                    return putDown(true);
                case 0x04:
                    return putIntoDrive();
                case 0x99:
                    return m_state.arm ? putDown(true) : kOk;
                default:
                    return kUnknownCommand;
            }
        case 'G':
            return pick(argument);
        case 'T':
            // 0x02 starts a print lasting kPrintMs. 0x01 moves the printed disc to the output only
            // once the print has ended. For example, a print started at 1000 ms ends at 3000 ms,
            // so a 0x01 at 2500 ms returns AT+OK and leaves the disc in the printer.
            if (argument == 0x02 && m_state.printerDisc) {
                m_state.printingUntilMs = m_nowMs + kPrintMs;
            } else if (argument == 0x01 && m_state.printerDisc && !printing()) {
                // The exchange empties the printer slot as the disc moves onto the arm; if the
                // output is full, it stays on the arm.
                m_state.arm = std::exchange(m_state.printerDisc, std::nullopt);
                return moveToStack(m_state.output, m_state.outputFull(), kOutputFull);
            }
            return kOk;
        case 'F':
            // The stored flipper value decides, through flipperToReject, where an R 0x02 put-down
            // goes.
            m_state.flipper = argument;
            return kOk;
        default:  // 'P': the printer unit's hold and release need no motion here
            return kOk;
    }
}

// The arm takes the top disc of the input bin and lets it fall into the open tray
// below (or into the printer); with no open tray it keeps holding it.
std::string Controller::takeFromInput(bool forPrinter) {
    // The emptyInput fault makes the bin read as empty even when it holds discs.
    if (m_state.input.empty() || m_state.faults.emptyInput) {
        return kInputEmpty;
    }
    // An arm already holding a disc cannot take another; the reply is still AT+OK and the input
    // bin is unchanged.
    if (m_state.arm) {
        return kOk;
    }
    // The back of the vector is the top of the bin.
    SimDisc disc = m_state.input.back();
    m_state.input.pop_back();
    // A disc goes to the printer only when one is fitted and empty; otherwise it falls through to
    // a tray.
    if (forPrinter && m_state.printer && !m_state.printerDisc) {
        m_state.printerDisc = disc;
        return kOk;
    }
    const int slot = m_bay.openEmptyTray();
    // With no open empty tray, or a put that fails, the disc stays on the arm and the reply is
    // still AT+OK.
    if (slot == 0 || !m_bay.put(slot, disc)) {
        m_state.arm = disc;
    }
    return kOk;
}

std::string Controller::pick(std::uint8_t argument) {
    if (m_state.arm) {
        return kOk;
    }
    // On two-drive-pick models, 0x99 names slot 1 and 0x04 names slot 2, and a named tray that is
    // closed or empty means nothing is picked. Other models use the first open, loaded tray.
    const bool namedSlots = autoloader::hasFeature(m_state.productId, autoloader::kTwoDrivePick);
    int slot = m_bay.openLoadedTray();
    if (namedSlots && (argument == 0x99 || argument == 0x04)) {
        slot = argument == 0x99 ? 1 : 2;
        const TrayView view = m_bay.tray(slot);
        if (!view.open || !view.holdsDisc) {
            slot = 0;
        }
    }
    if (slot == 0) {
        return kOk;
    }
    // The pickFails fault leaves the disc in the tray and reports AT+S12.
    if (m_state.faults.pickFails) {
        return kDiscLeftInTray;
    }
    m_state.arm = m_bay.take(slot);
    return kOk;
}

std::string Controller::putDown(bool reject) {
    if (!m_state.arm) {
        return kOk;
    }
    const auto model = autoloader::findModel(m_state.productId);
    // Rejects go to the reject bin when the model is unknown or has reject bins; a known model
    // without reject bins sends them to the output.
    if (reject && (!model || model->ngBins > 0)) {
        return moveToStack(m_state.reject, m_state.reject.size() >= m_state.rejectCapacity,
                           kRejectFull);
    }
    return moveToStack(m_state.output, m_state.outputFull(), kOutputFull);
}

std::string Controller::moveToStack(std::vector<SimDisc>& stack, bool full,
                                    const char* fullMarker) {
    if (full) {
        return fullMarker;  // the arm keeps the disc until the bin is emptied
    }
    stack.push_back(*m_state.arm);
    m_state.arm.reset();
    return kOk;
}

std::string Controller::putIntoDrive() {
    const int slot = m_bay.openEmptyTray();
    // Returns AT+S01 when the arm is empty, no tray is open and empty, or the put fails; in every
    // case the arm keeps what it held.
    if (!m_state.arm || slot == 0 || !m_bay.put(slot, *m_state.arm)) {
        return kNothingArrived;
    }
    m_state.arm.reset();
    return kOk;
}

std::string Controller::sensorReply() const {
    // Sensors default to '0', so an unknown product sets only the printer or bin-clear sensor.
    std::string sensors(kSensorCount, '0');
    const auto model = autoloader::findModel(m_state.productId);
    if (model) {
        const bool inputEmpty = m_state.input.empty() || m_state.faults.emptyInput;
        // Each model has its own polarity: inputEmpty is the character that means empty, and the
        // other value means loaded.
        sensors[model->inputSensor] = inputEmpty ? model->inputEmpty : other(model->inputEmpty);
        // Only rows that both the model and the bay have are reported, so a model with 2 rows and
        // 1 drive reports 1 row.
        const int rows = std::min<int>(model->traySensorRows, m_bay.drives());
        for (int row = 1; row <= rows; ++row) {
            const autoloader::TraySensorRow& sensor = model->traySensors[row - 1];
            const TrayView tray = m_bay.tray(row);
            // The trayStuck fault reports that row's tray as out even when it is closed.
            const bool out = tray.open || m_state.faults.trayStuck == row;
            sensors[sensor.traySensor] = out ? sensor.trayOut : sensor.trayIn;
            sensors[sensor.pickSensor] = m_state.arm ? sensor.picked : other(sensor.picked);
            // Written last: on units where one sensor watches both, an empty tray
            // is what tells that the disc was taken.
            sensors[sensor.discSensor] = tray.holdsDisc ? sensor.disc : sensor.empty;
        }
    }
    // Printer units report busy at index 12; other units report '1' at index 15 while the output
    // bin is not full.
    if (m_state.productId == autoloader::kPrinterUnitProduct) {
        sensors[kPrinterBusySensor] = printing() ? '1' : '0';
    } else {
        sensors[kBinClearSensor] = m_state.outputFull() ? '0' : '1';
    }
    return kOk + sensors.substr(kSensorsStart);
}

}  // namespace lodestack::simrobot
