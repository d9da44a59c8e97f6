/*
 * Gives each newly found robot unit an identity and publishes it. Identifier::identify holds one
 * lock for the whole run and reads the robot's stored ID in two parts; when that ID is short, it
 * writes a new one based on the time. It then opens the unit's store key, fills the initial status
 * lines and store values, reads error flags, kind and bins from a status query, and saves the
 * status file. The same lock guards m_lastIssued, so IDs issued to different units are compared
 * one after another.
 */
#include "traybot/discovery/identification.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/virtual/autoloader_models.h"
#include "traybot/robot/command_block.h"
#include "traybot/units/status_file.h"

namespace lodestack::traybot {

namespace {

constexpr std::size_t kIdDigitsPerPart = 8;
constexpr std::size_t kIdDigitsStart = 3;  // after the "OK;" of the reply
constexpr std::string_view kTwinPrinterMarker = "PT30S";
constexpr std::string_view kTwinPrinterModel = "Carrow Twin R1A";

// The unit's own keys in the order they first appear in its status file.
constexpr std::array<std::string_view, 11> kUnitKeys{
    "Model",  "Online", "Status", "Application", "VID",     "PID",
    "IN_Bin", "OK_Bin", "NG_Bin", "Writer",      "Printer",
};

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Appends the digits from kIdDigitsStart on, up to `limit`; false at a non-digit.
bool appendDigits(std::string_view reply, std::size_t limit, std::string& digits) {
    // Both parts are read from kIdDigitsStart of their own reply; the limit counts the digits
    // already held, so the second call adds only as many as kRobotIdDigits leaves after the first
    // eight.
    for (std::size_t at = kIdDigitsStart; digits.size() < limit; ++at) {
        if (at >= reply.size() || !isDigit(reply[at])) {
            return false;
        }
        digits += reply[at];
    }
    return true;
}

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string initialValue(std::string_view key, const TDTXList& unit) {
    if (key == "Online") {
        return "online";
    }
    if (key == "Status") {
        return "INITIAL";
    }
    if (key == "VID") {
        return hex4(unit.vendorId);
    }
    if (key == "PID") {
        return hex4(unit.productId);
    }
    // Every other key starts as empty text.
    return "";
}

// Kind and bins from the status reply and the model table; the model name to publish,
// if the unit has one yet (a printer unit without slaves gets its name later).
std::optional<std::string> takeModelAndBins(TDTXList& unit, bool twinPrinter) {
    // The printer unit's bins are fixed here; only its twin form gets a model name now.
    if (unit.productId == autoloader::kPrinterUnitProduct) {
        unit.kind = twinPrinter ? kKindTwinPrinter : kKindMaster;
        unit.inBins = twinPrinter ? 1 : 0;
        unit.okBins = 1;
        unit.ngBins = 0;
        return twinPrinter ? std::optional<std::string>(kTwinPrinterModel) : std::nullopt;
    }
    const auto row = autoloader::findModel(unit.productId);
    // An unknown model gives zero bins of each kind.
    unit.inBins = row ? row->inBins : 0;
    unit.okBins = row ? row->okBins : 0;
    unit.ngBins = row ? row->ngBins : 0;
    return unit.deviceDesc;
}

}  // namespace

std::optional<std::string> readRobotId(RobotChannel& channel) {
    const ExchangeReply first = channel.exchange(kReadIdFirstPart, kReplyCapacitySmall);
    if (!first.complete) {
        return std::nullopt;
    }
    std::string digits;
    // A non-digit in the first part returns the digits read so far, possibly none, which
    // obtainRobotId treats as a short ID to replace.
    if (!appendDigits(first.text, kIdDigitsPerPart, digits)) {
        return digits;
    }
    const ExchangeReply second = channel.exchange(kReadIdSecondPart, kReplyCapacitySmall);
    if (!second.complete) {
        return std::nullopt;
    }
    // A short second part still returns its partial digits; the length check in obtainRobotId
    // decides what happens next.
    appendDigits(second.text, kRobotIdDigits, digits);
    return digits;
}

std::string robotIdFromTime(const std::tm& local) {
    char text[32];
    // Year, month, day, hour, minute and second, each zero-padded, so a four-digit year gives 14
    // digits.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool Identifier::identify(TDTXList& unit) {
    std::lock_guard guard(m_lock);
    if (unit.identified) {
        return true;
    }
    // A robot that did not answer has told nothing about its ID, so none is written.
    const auto robotId = obtainRobotId(*unit.channel);
    if (!robotId || !m_store.openKey(*robotId)) {
        return false;
    }
    publish(unit, *robotId);
    queryStatusAndBins(unit);
    std::lock_guard unitGuard(unit.lock);
    m_store.saveStatusFile(unit);
    return true;
}

std::optional<std::string> Identifier::obtainRobotId(RobotChannel& channel) {
    const auto stored = readRobotId(channel);
    // No answer is passed on as no ID; an ID of full length is kept as the robot's own.
    if (!stored || stored->size() == kRobotIdDigits) {
        return stored;
    }
    const std::string fresh = freshRobotId();
    channel.exchange(kWriteId, kReplyCapacitySmall);
    for (const CommandBytes& block : robotIdDataBlocks(fresh)) {
        channel.exchange(block, kReplyCapacitySmall);
    }
    const auto readBack = readRobotId(channel);
    // The written ID counts only if reading it back returns exactly that ID; any other answer
    // leaves the unit unidentified.
    if (readBack != fresh) {
        return std::nullopt;
    }
    // Kept so that the next new ID, for any unit, comes out later.
    m_lastIssued = fresh;
    return fresh;
}

// Two robots given an ID within the same second would share it; the later one gets
// the next second instead.
std::string Identifier::freshRobotId() {
    std::tm time = m_clock.localNow();
    std::string id = robotIdFromTime(time);
    // Fixed-width digits make string order match time order, so the loop steps one second at a
    // time until the ID passes m_lastIssued; a second of 60 rolls into the next minute.
    while (id <= m_lastIssued) {
        ++time.tm_sec;
        timegm(&time);  // normalises the fields only; no zone is involved
        id = robotIdFromTime(time);
    }
    return id;
}

void Identifier::publish(TDTXList& unit, const std::string& robotId) {
    {
        std::lock_guard guard(unit.lock);
        unit.robotId = robotId;
        unit.regKeyOpen = true;
        // Keys are set in kUnitKeys order, so a new status file lists them in that order.
        for (std::string_view key : kUnitKeys) {
            setStatusKey(unit.statusLines, robotId, key, initialValue(key, unit));
        }
    }
    m_store.setNumber(robotId, "VID", unit.vendorId);
    m_store.setNumber(robotId, "PID", unit.productId);
    m_store.setText(robotId, "Online", "online");
    m_store.setText(robotId, "Application", "");
    // Set last, after the store writes; a later identify then returns true at once.
    unit.identified = true;
}

void Identifier::queryStatusAndBins(TDTXList& unit) {
    const ExchangeReply status = unit.channel->exchange(kStatusQuery, kReplyCapacityMedium);
    // Reply markers only set these flags; nothing here clears full or motorError.
    if (contains(status.text, "{E0002}") || contains(status.text, "{E0003}")) {
        unit.full = true;
    }
    if (contains(status.text, "AT+E")) {
        unit.motorError = true;
    }
    {
        std::lock_guard guard(unit.lock);
        if (const auto model = takeModelAndBins(unit, contains(status.text, kTwinPrinterMarker))) {
            m_store.setText(unit.robotId, "Model", *model);
            setStatusKey(unit.statusLines, unit.robotId, "Model", *model);
        }
    }
    // The end command is sent whatever the status reply held.
    unit.channel->exchange(kEndIdentification, kReplyCapacitySmall);
    std::lock_guard guard(unit.lock);
    publishBins(unit, "OK_Bin", unit.okBins);
    // Kinds from kKindMaster up publish only OK_Bin.
    if (unit.kind < kKindMaster) {
        publishBins(unit, "IN_Bin", unit.inBins);
        publishBins(unit, "NG_Bin", unit.ngBins);
    }
}

void Identifier::publishBins(TDTXList& unit, std::string_view key, std::uint8_t count) {
    m_store.setNumber(unit.robotId, key, count);
    setStatusKey(unit.statusLines, unit.robotId, key, std::to_string(count));
}

}  // namespace lodestack::traybot
