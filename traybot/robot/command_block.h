#pragma once
// The 8-byte command block of the robot controller: bytes 0 and 1 zero, byte 2 the
// command letter, bytes 3 to 5 its arguments, bytes 6 and 7 zero.

#include <array>
#include <cstdint>
#include <string>

namespace lodestack::traybot {

inline constexpr std::size_t kCommandBlockSize = 8;
using CommandBytes = std::array<std::uint8_t, kCommandBlockSize>;

struct CommandBlock {
    char letter = 0;
    std::uint8_t arg3 = 0;
    std::uint8_t arg4 = 0;
    std::uint8_t arg5 = 0;

    constexpr CommandBytes bytes() const {
        return {0, 0, static_cast<std::uint8_t>(letter), arg3, arg4, arg5, 0, 0};
    }
    constexpr bool operator==(const CommandBlock&) const = default;
};

// How logs name a block: "AT+?" for the status query, else "AT+%C%02X" of the letter
// (byte 2) and byte 3.
std::string blockLogName(const CommandBytes& block);

// The blocks the system sends; the per-product choice among them is the actions' affair.
inline constexpr CommandBlock kStatusQuery{'?'};
inline constexpr CommandBlock kSensorQuery{'C'};
inline constexpr CommandBlock kReadIdFirstPart{'I', 0x01, 0x00, 0x07};
inline constexpr CommandBlock kReadIdSecondPart{'I', 0x01, 0x08, 0x0F};
inline constexpr CommandBlock kWriteId{'W', 0x00, 0x00, 0x0F};
inline constexpr CommandBlock kEndIdentification{'I', 0x00};
inline constexpr CommandBlock kTakeFromInputBin{'R', 0x01};
inline constexpr CommandBlock kPutDown{'R', 0x02};
inline constexpr CommandBlock kPutDownAtRejectBin{'R', 0x03};
inline constexpr CommandBlock kPutIntoOtherDrive{'R', 0x04};
inline constexpr CommandBlock kTakeFromInputForPrinter{'R', 0x90};
inline constexpr CommandBlock kResetArm{'R', 0x99};
inline constexpr CommandBlock kPickFromTray{'G', 0x01};
inline constexpr CommandBlock kPickFromDrive2{'G', 0x04};
inline constexpr CommandBlock kPickFromDrive1{'G', 0x99};
inline constexpr CommandBlock kOutputMoveEnd{'T', 0x00};
inline constexpr CommandBlock kOutputMove{'T', 0x01};
inline constexpr CommandBlock kPrintDisc{'T', 0x02};
inline constexpr CommandBlock kFlipper00{'F', 0x00};
inline constexpr CommandBlock kFlipper02{'F', 0x02};
inline constexpr CommandBlock kPrinterRelease{'P', 0x00};
inline constexpr CommandBlock kPrinterUse{'P', 0x01};

// The two blocks that follow kWriteId: the ID's first eight digits, then its last
// six digits and two zero bytes. `robotId` must hold 14 digits.
std::array<CommandBytes, 2> robotIdDataBlocks(const std::string& robotId);

}  // namespace lodestack::traybot
