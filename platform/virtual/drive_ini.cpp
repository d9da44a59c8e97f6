/*
 * Reads and writes drive.ini. readDriveIni parses the file once into an IniReader and takes each
 * Drive, Tray and Disc key, using the DriveState default where a key is missing. It fails if any
 * number was malformed, and only then applies the Faults section through applyFaultSetting.
 * formatDriveIni writes every key that readDriveIni reads, in the same sections.
 */
#include "platform/virtual/drive_ini.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/fs/file_io.h"
#include "platform/ini/ini_document.h"

namespace lodestack::simdev {

namespace {

// These are the words written for flags; flag() below reads "yes", "true" and "1" as on.
std::string yesNo(bool on) {
    return on ? "yes" : "no";
}

// One read of the file for every key: each key read on its own would cost a whole
// read of the file and could mix two versions written in between.
class IniReader {
public:
    explicit IniReader(std::string_view bytes) : m_document(bytes) {}

    std::optional<std::string> find(std::string_view section, std::string_view key) const {
        return m_document.find(section, key);
    }
    std::string text(std::string_view section, std::string_view key, std::string_view def) {
        // A key present with an empty value stays empty; only a missing key takes the default.
        return find(section, key).value_or(std::string(def));
    }
    bool flag(std::string_view section, std::string_view key, bool def) {
        // The default is passed as its own word, so a missing key goes through the same test. Any
        // other word, such as "on", reads as off.
        const std::string value = text(section, key, yesNo(def));
        return value == "yes" || value == "true" || value == "1";
    }
    std::uint64_t number(std::string_view section, std::string_view key, std::uint64_t def) {
        const std::string value = text(section, key, "");
        std::uint64_t parsed = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        // from_chars must consume the whole text: "12x" stops early, and "-1" fails for an
        // unsigned type, so both count as bad. An empty or missing value takes the default without
        // being reported.
        if (value.empty() || ec != std::errc{} || ptr != value.data() + value.size()) {
            if (!value.empty()) {
                // Only the last bad key is kept; the caller checks it once, after all reads.
                m_bad = std::string(section) + "/" + std::string(key) + " = " + value;
            }
            return def;
        }
        return parsed;
    }
    const std::string& bad() const { return m_bad; }

private:
    ini::detail::IniDocument m_document;
    std::string m_bad;
};

// Reads speeds separated by commas or spaces and skips whatever is not a positive number. Given
// "2770, 5540,x,0" it returns 2770 and 5540. After 2770 the cursor steps over the comma and space;
// "x" fails and is passed over one character at a time; 0 is parsed but dropped.
std::vector<std::uint32_t> parseSpeeds(const std::string& text) {
    std::vector<std::uint32_t> speeds;
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (cursor < end) {
        std::uint32_t speed = 0;
        const auto [ptr, ec] = std::from_chars(cursor, end, speed);
        if (ec == std::errc{} && speed > 0) {
            speeds.push_back(speed);
        }
        cursor = ptr + 1;
        while (cursor < end && (*cursor == ' ' || *cursor == ',')) {
            ++cursor;
        }
    }
    return speeds;
}

Result<void> readFaults(const std::filesystem::path& file, const IniReader& ini,
                        DriveFaults& faults) {
    // Keys are applied in this fixed order, so an error names the first bad key in this list.
    for (std::string_view key : {kFaultWriteFailAt, kFaultVerify, kFaultStall, kFaultStallMs,
                                 kFaultUnreadable, kFaultTypeFlaps}) {
        const auto value = ini.find("Faults", key);
        // Empty values are skipped. formatDriveIni writes unset faults as empty values, so a file
        // it wrote reads back without them.
        if (value && !value->empty()) {
            if (auto applied = applyFaultSetting(faults, key, *value); !applied) {
                return makeError(file.string() + ": " + applied.error().message);
            }
        }
    }
    return {};
}

}  // namespace

Result<DriveState> readDriveIni(const std::filesystem::path& file) {
    std::error_code ec;
    // A missing file is reported with ENOENT, which is distinct from the read errors readFileBytes
    // returns.
    if (!std::filesystem::is_regular_file(file, ec)) {
        return makeError("no virtual drive: " + file.string() + " does not exist", ENOENT);
    }
    auto bytes = fs::readFileBytes(file);
    if (!bytes) {
        return bytes.error();
    }
    DriveState state;
    IniReader ini(*bytes);
    state.vendor = ini.text("Drive", "Vendor", state.vendor);
    state.product = ini.text("Drive", "Product", state.product);
    state.revision = ini.text("Drive", "Revision", state.revision);
    state.bufferSize = ini.number("Drive", "BufferSize", state.bufferSize);
    state.emulateSpeed = ini.flag("Drive", "EmulateSpeed", false);
    // Any Tray State other than "closed" means open, including a missing key.
    state.trayOpen = ini.text("Tray", "State", "open") != "closed";
    state.discPresent = ini.flag("Disc", "Present", false);
    state.discType = static_cast<int>(ini.number("Disc", "Type", state.discType));
    state.blank = ini.flag("Disc", "Blank", false);
    state.capacity = ini.number("Disc", "Capacity", 0);
    state.used = ini.number("Disc", "Used", 0);
    state.sessionClosed = ini.flag("Disc", "SessionClosed", false);
    state.speeds = parseSpeeds(ini.text("Disc", "Speeds", ""));
    // Bad numbers are checked before faults are applied, so a file with both kinds of error
    // reports the number.
    if (!ini.bad().empty()) {
        return makeError(file.string() + ": not a number: " + ini.bad());
    }
    if (auto faults = readFaults(file, ini, state.faults); !faults) {
        return faults.error();
    }
    return state;
}

// Speeds are joined with commas, which parseSpeeds reads back. Unset faults are written with empty
// values, while stall-ms is written as a number in every case.
std::string formatDriveIni(const DriveState& state) {
    std::string speeds;
    for (std::uint32_t speed : state.speeds) {
        speeds += (speeds.empty() ? "" : ",") + std::to_string(speed);
    }
    const DriveFaults& faults = state.faults;
    std::string text;
    text += "[Drive]\nVendor=" + state.vendor + "\nProduct=" + state.product +
            "\nRevision=" + state.revision + "\nBufferSize=" + std::to_string(state.bufferSize) +
            "\nEmulateSpeed=" + yesNo(state.emulateSpeed) + "\n\n";
    text += std::string("[Tray]\nState=") + (state.trayOpen ? "open" : "closed") + "\n\n";
    text += "[Disc]\nPresent=" + yesNo(state.discPresent) +
            "\nType=" + std::to_string(state.discType) + "\nBlank=" + yesNo(state.blank) +
            "\nCapacity=" + std::to_string(state.capacity) +
            "\nUsed=" + std::to_string(state.used) +
            "\nSessionClosed=" + yesNo(state.sessionClosed) + "\nSpeeds=" + speeds + "\n\n";
    text += "[Faults]\n";
    text += std::string(kFaultWriteFailAt) + "=" +
            (faults.writeFailAtPercent ? std::to_string(*faults.writeFailAtPercent) : "") + "\n";
    text += std::string(kFaultVerify) + "=" + (faults.verifyFails ? "fail" : "") + "\n";
    text += std::string(kFaultStall) + "=" + formatRanges(faults.stalled) + "\n";
    text += std::string(kFaultStallMs) + "=" + std::to_string(faults.stallMs) + "\n";
    text += std::string(kFaultUnreadable) + "=" + formatRanges(faults.unreadable) + "\n";
    text += std::string(kFaultTypeFlaps) + "=" + (faults.typeFlaps ? "yes" : "") + "\n";
    return text;
}

}  // namespace lodestack::simdev
