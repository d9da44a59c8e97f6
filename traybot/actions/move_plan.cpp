/*
 * Turns a command into the legs of a move. Most commands become one leg with the command's own
 * fields. A few source units must route the disc through one of their drives, and `throughDrive`
 * splits such a move into two legs that meet at that drive.
 */
#include "traybot/actions/move_leg.h"

#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

bool isTwinPickUnit(std::uint16_t productId) {
    return autoloader::hasFeature(productId, autoloader::kTwoDrivePick);
}

// Splits `whole` at the drive `via` on the source unit.
std::vector<MoveLeg> throughDrive(const MoveLeg& whole, unsigned via) {
    // The first leg ends at drive `via` on the source unit and leaves its tray open for the second
    // leg.
    MoveLeg first = whole;
    first.to = whole.from;
    first.toPos = Position::Cd;
    first.toNumber = via;
    first.leavesTrayOpen = true;
    // The second leg starts from that drive, skips the first open, and keeps the original
    // destination.
    MoveLeg second = whole;
    second.fromPos = Position::Cd;
    second.fromNumber = via;
    second.findsTrayOpen = true;
    return {first, second};
}

}  // namespace

std::vector<MoveLeg> planMove(const CommandInfo& command) {
    MoveLeg whole{command.action, command.fromUnit,   command.toUnit,   command.fromPos,
                  command.toPos,  command.fromNumber, command.toNumber, command.unitOffset};
    const TDTXList& from = *command.fromUnit;
    if (isTwinPickUnit(from.productId)) {
        // Drive 1 and drive 2 are reached from the input bin and the output bin only
        // through each other.
        if (whole.fromPos == Position::In && whole.fromNumber == 1 && whole.toPos == Position::Cd &&
            whole.toNumber == 2) {
            return throughDrive(whole, 1);
        }
        // Example: Cd 1 to Ok 1 becomes Cd 1 to Cd 2, then Cd 2 to Ok 1.
        if (whole.fromPos == Position::Cd && whole.fromNumber == 1 && whole.toPos == Position::Ok &&
            whole.toNumber == 1) {
            return throughDrive(whole, 2);
        }
    }
    if (from.productId == autoloader::kTwinDriveProduct && isSlave(from) &&
        whole.fromPos == Position::In && whole.toPos == Position::Pt) {
        if (const auto drive = firstSlottedDrive(from)) {
            // The `via` number adds the slave's unit offset to its first slotted drive's position;
            // for example, offset 2 and position 1 give 3. The second leg then targets printer 1.
            auto legs = throughDrive(whole, whole.unitOffset + drive->position);
            legs[1].toNumber = 1;
            return legs;
        }
    }
    // A twin-drive slave without a slotted drive, like any other case, moves in a single leg.
    return {whole};
}

}  // namespace lodestack::traybot
