#include "traybot/actions/move_leg.h"

#include "traybot/actions/unit_facts.h"

namespace lodestack::traybot {

namespace {

bool isTwinPickUnit(std::uint16_t productId) {
    return hasFeature(productId, kTwoDrivePick);
}

std::string upper(std::string_view pos) {
    std::string text(pos);
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

// Splits `whole` at the drive `via` on the source unit.
std::vector<MoveLeg> throughDrive(const MoveLeg& whole, unsigned via) {
    MoveLeg first = whole;
    first.to = whole.from;
    first.toPos = "CD";
    first.toNumber = via;
    first.leavesTrayOpen = true;
    MoveLeg second = whole;
    second.fromPos = "CD";
    second.fromNumber = via;
    second.findsTrayOpen = true;
    return {first, second};
}

}  // namespace

std::vector<MoveLeg> planMove(const CommandInfo& command) {
    MoveLeg whole{command.action,         command.fromUnit,     command.toUnit,
                  upper(command.fromPos), upper(command.toPos), command.fromNumber,
                  command.toNumber,       command.unitOffset};
    const TDTXList& from = *command.fromUnit;
    if (isTwinPickUnit(from.productId)) {
        // Drive 1 and drive 2 are reached from the input bin and the output bin only
        // through each other.
        if (whole.fromPos == "IN" && whole.fromNumber == 1 && whole.toPos == "CD" &&
            whole.toNumber == 2) {
            return throughDrive(whole, 1);
        }
        if (whole.fromPos == "CD" && whole.fromNumber == 1 && whole.toPos == "OK" &&
            whole.toNumber == 1) {
            return throughDrive(whole, 2);
        }
    }
    if (from.productId == kTwinDriveProduct && isSlave(from) && whole.fromPos == "IN" &&
        whole.toPos == "PT") {
        if (const auto drive = firstSlottedDrive(from)) {
            auto legs = throughDrive(whole, whole.unitOffset + drive->position);
            legs[1].toNumber = 1;
            return legs;
        }
    }
    return {whole};
}

}  // namespace lodestack::traybot
