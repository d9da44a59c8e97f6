/*
 * Converts a UnitState to and from INI text, with sections Unit, Faults, Arm, Printer, Input,
 * Output and Reject, and loads or saves it as unit.ini in the unit's folder under the data folder.
 * formatUnitState writes each field into a fresh document; parseUnitState reads them back through
 * StateReader, which uses defaults for empty keys and keeps the last value it could not parse,
 * turning it into a single error once every field is read. loadUnit checks the unit name before it
 * builds any path; saveUnit replaces the file atomically. UnitLock holds a lock on unit.lock,
 * waiting until the lock is free.
 */
#include "sim/simrobot/unit_state.h"

#include <algorithm>
#include <cstdio>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini_document.h"
#include "platform/text/whole_number.h"

namespace lodestack::simrobot {

namespace {

using ini::detail::IniDocument;

constexpr const char* kUnit = "Unit";
constexpr const char* kFaults = "Faults";
constexpr const char* kStateFile = "unit.ini";

// Masks to 16 bits and writes four uppercase hex digits after "0x": 0x923 gives "0x0923". The
// 8-byte buffer fits the 6 characters and the NUL.
std::string hex4(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value & 0xFFFF);
    return text;
}

std::string flag(bool on) {
    return on ? "yes" : "no";
}

// The "0x" or "0X" prefix is stripped only for base 16, so "0x0923" read in base 16 gives 0x923,
// while in base 10 the prefix stays in the text.
std::optional<std::uint64_t> number(std::string_view text, int base = 10) {
    if (base == 16 && (text.starts_with("0x") || text.starts_with("0X"))) {
        text.remove_prefix(2);
    }
    return text::parseWhole<std::uint64_t>(text, base);
}

// Empty parts are kept: "a,,b" gives {"a","","b"}, "a," gives {"a",""}, and "" gives {""}. The
// loop runs while start <= size, so a trailing separator still yields its empty last part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto end = std::min(text.find(separator, start), text.size());
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Six comma-separated fields: type, blank, capacity, used, closed and image. A default blank DVD-R
// of capacity 4700 gives "2,1,4700,0,0," with an empty image.
std::string formatDisc(const SimDisc& disc) {
    return std::to_string(disc.type) + "," + (disc.blank ? "1" : "0") + "," +
           std::to_string(disc.capacity) + "," + std::to_string(disc.used) + "," +
           (disc.sessionClosed ? "1" : "0") + "," + disc.image;
}

// Exactly six parts are required; the blank and closed flags are true only for "1", and any other
// text reads as false.
std::optional<SimDisc> parseDisc(const std::string& text) {
    const auto parts = split(text, ',');
    if (parts.size() != 6) {
        return std::nullopt;
    }
    const auto type = number(parts[0]);
    const auto capacity = number(parts[2]);
    const auto used = number(parts[3]);
    if (!type || !capacity || !used) {
        return std::nullopt;
    }
    return SimDisc{static_cast<int>(*type), parts[1] == "1", *capacity, *used,
                   parts[4] == "1",         parts[5]};
}

// Reads typed values from the document. A missing key reads as empty text, and m_bad keeps the
// description of the last value that failed to parse, so parsing can go on and report once at the
// end.
class StateReader {
public:
    explicit StateReader(const IniDocument& doc) : m_doc(doc) {}

    std::string text(const char* section, const char* key) const {
        return m_doc.find(section, key).value_or("");
    }
    // Only the exact text "yes" is true; a missing key, "no" or "Yes" all read as false.
    bool yes(const char* section, const char* key) const { return text(section, key) == "yes"; }
    // An empty or missing value gives def without an error; an unparsable one is recorded in m_bad
    // and also gives def.
    std::uint64_t count(const char* section, const char* key, std::uint64_t def, int base = 10) {
        const std::string value = text(section, key);
        if (value.empty()) {
            return def;
        }
        const auto parsed = number(value, base);
        if (!parsed) {
            m_bad = std::string(section) + "/" + key + " = " + value;
        }
        return parsed.value_or(def);
    }
    // A missing or empty value means no disc, for example an empty arm, and is not an error.
    std::optional<SimDisc> disc(const char* section, const std::string& key) {
        const auto value = m_doc.find(section, key);
        if (!value || value->empty()) {
            return std::nullopt;
        }
        auto parsed = parseDisc(*value);
        if (!parsed) {
            m_bad = std::string(section) + "/" + key + " = " + *value;
        }
        return parsed;
    }
    // Reads Count, then Disc1 to DiscN. A missing DiscK is skipped, so the stack can be shorter
    // than Count. The loop stops after a bad disc, and reads nothing when an earlier value was
    // already bad.
    std::vector<SimDisc> stack(const char* section) {
        std::vector<SimDisc> discs;
        const auto total = count(section, "Count", 0);
        for (std::uint64_t i = 1; i <= total && m_bad.empty(); ++i) {
            if (auto found = disc(section, "Disc" + std::to_string(i))) {
                discs.push_back(*found);
            }
        }
        return discs;
    }
    const std::string& bad() const { return m_bad; }

private:
    const IniDocument& m_doc;
    std::string m_bad;
};

// Keys are numbered from 1 to match StateReader::stack.
void writeStack(IniDocument& doc, const char* section, const std::vector<SimDisc>& discs) {
    doc.set(section, "Count", std::to_string(discs.size()));
    for (std::size_t i = 0; i < discs.size(); ++i) {
        doc.set(section, "Disc" + std::to_string(i + 1), formatDisc(discs[i]));
    }
}

// {"a","b"} gives "a,b" and an empty list gives "". parseUnitState skips split for empty text,
// because split("") would give {""}.
std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        text += (text.empty() ? "" : ",") + name;
    }
    return text;
}

}  // namespace

std::filesystem::path unitsFolder() {
    return fs::dataFolder() / "SimRobots";
}
std::filesystem::path unitFolder(const std::string& name) {
    return unitsFolder() / name;
}
std::filesystem::path discsFolder(const std::string& name) {
    return unitFolder(name) / "discs";
}
std::filesystem::path linkSocket(const std::string& name) {
    return unitFolder(name) / "link.sock";
}

std::string driveName(const std::string& unit, int slot) {
    return unit + "-d" + std::to_string(slot);
}

// Rejects ".", "..", '/', ':', ',', spaces, control characters and DEL, so a name is one folder
// name inside the units folder; "a/b" fails. Bytes from 0x80 up pass, because the test compares
// them as unsigned char.
Result<void> checkUnitName(const std::string& name) {
    const bool bad = name.empty() || name == "." || name == ".." ||
                     std::any_of(name.begin(), name.end(), [](char c) {
                         return c == '/' || c == ':' || c == ',' ||
                                static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
                     });
    if (bad) {
        return makeError("\"" + name +
                         "\" is not a unit name (one folder name without blanks, \"/\", \":\" "
                         "or \",\")");
    }
    return {};
}

// A fresh empty document, so the text holds only the keys written here.
std::string formatUnitState(const UnitState& state) {
    IniDocument doc("");
    doc.set(kUnit, "Vendor", hex4(state.vendorId));
    doc.set(kUnit, "Product", hex4(state.productId));
    doc.set(kUnit, "Drives", std::to_string(state.drives));
    doc.set(kUnit, "Printer", flag(state.printer));
    doc.set(kUnit, "Twin", flag(state.twin));
    doc.set(kUnit, "Slave", flag(state.slave));
    doc.set(kUnit, "Chained", joined(state.chained));
    doc.set(kUnit, "Description", state.description);
    doc.set(kUnit, "RobotId", state.robotId);
    doc.set(kUnit, "OutputCapacity", std::to_string(state.outputCapacity));
    doc.set(kUnit, "RejectCapacity", std::to_string(state.rejectCapacity));
    doc.set(kUnit, "Flipper", std::to_string(state.flipper));
    doc.set(kUnit, "PrintingUntil", std::to_string(state.printingUntilMs));
    doc.set(kUnit, "IdWrite", state.idWriteBuffer);
    doc.set(kUnit, "IdBlocksPending", std::to_string(state.idBlocksPending));
    doc.set("Arm", "Disc", state.arm ? formatDisc(*state.arm) : "");
    doc.set("Printer", "Disc", state.printerDisc ? formatDisc(*state.printerDisc) : "");
    writeStack(doc, "Input", state.input);
    writeStack(doc, "Output", state.output);
    writeStack(doc, "Reject", state.reject);
    const UnitFaults& faults = state.faults;
    doc.set(kFaults, "MotorError", flag(faults.motorError));
    doc.set(kFaults, "FullBin", flag(faults.fullBin));
    doc.set(kFaults, "EmptyInput", flag(faults.emptyInput));
    doc.set(kFaults, "TrayStuck", std::to_string(faults.trayStuck));
    doc.set(kFaults, "PickFails", flag(faults.pickFails));
    doc.set(kFaults, "Silent", flag(faults.silent));
    doc.set(kFaults, "IdWriteFails", flag(faults.idWriteFails));
    return doc.bytes();
}

Result<UnitState> parseUnitState(const std::string& text) {
    const IniDocument doc(text);
    StateReader read(doc);
    UnitState state;
    // A missing Vendor falls back to 0x1723; Vendor and Product are read in base 16, matching
    // hex4's output.
    state.vendorId = static_cast<std::uint16_t>(read.count(kUnit, "Vendor", 0x1723, 16));
    state.productId = static_cast<std::uint16_t>(read.count(kUnit, "Product", 0, 16));
    // Drives is capped at 2, so "Drives = 5" loads as 2.
    state.drives =
        static_cast<std::uint8_t>(std::min<std::uint64_t>(read.count(kUnit, "Drives", 0), 2));
    state.printer = read.yes(kUnit, "Printer");
    state.twin = read.yes(kUnit, "Twin");
    state.slave = read.yes(kUnit, "Slave");
    const std::string chained = read.text(kUnit, "Chained");
    if (!chained.empty()) {
        state.chained = split(chained, ',');
    }
    state.description = read.text(kUnit, "Description");
    state.robotId = read.text(kUnit, "RobotId");
    state.outputCapacity = static_cast<std::uint32_t>(read.count(kUnit, "OutputCapacity", 50));
    state.rejectCapacity = static_cast<std::uint32_t>(read.count(kUnit, "RejectCapacity", 50));
    // A missing Flipper defaults to 2, the same as UnitState's 0x02.
    state.flipper = static_cast<std::uint8_t>(read.count(kUnit, "Flipper", 2));
    state.printingUntilMs = static_cast<std::int64_t>(read.count(kUnit, "PrintingUntil", 0));
    state.idWriteBuffer = read.text(kUnit, "IdWrite");
    state.idBlocksPending = static_cast<int>(read.count(kUnit, "IdBlocksPending", 0));
    state.arm = read.disc("Arm", "Disc");
    state.printerDisc = read.disc("Printer", "Disc");
    state.input = read.stack("Input");
    state.output = read.stack("Output");
    state.reject = read.stack("Reject");
    UnitFaults& faults = state.faults;
    faults.motorError = read.yes(kFaults, "MotorError");
    faults.fullBin = read.yes(kFaults, "FullBin");
    faults.emptyInput = read.yes(kFaults, "EmptyInput");
    faults.trayStuck = static_cast<std::uint8_t>(read.count(kFaults, "TrayStuck", 0));
    faults.pickFails = read.yes(kFaults, "PickFails");
    faults.silent = read.yes(kFaults, "Silent");
    faults.idWriteFails = read.yes(kFaults, "IdWriteFails");
    // Only the last bad value is named, even when several failed to parse.
    if (!read.bad().empty()) {
        return makeError("unit state has a bad value: " + read.bad());
    }
    return state;
}

// A lock that cannot be acquired is stored in m_lock as an error; the constructor neither throws
// nor reports it.
UnitLock::UnitLock(const std::string& name)
    : m_lock(posix::FileLock::acquire(unitFolder(name) / "unit.lock",
                                      posix::FileLock::Wait::UntilFree)) {}

Result<UnitState> loadUnit(const std::string& name) {
    if (auto valid = checkUnitName(name); !valid) {
        return valid.error();
    }
    const auto file = unitFolder(name) / kStateFile;
    auto bytes = fs::readFileBytes(file);
    if (!bytes) {
        // A missing state file gets a message that tells how to create the unit; other read errors
        // are passed on as they are.
        if (bytes.error().code == ENOENT) {
            return makeError("no simulated unit named " + name + " (" + file.string() +
                             " does not exist; simrobot create " + name + " --product ...)");
        }
        return bytes.error();
    }
    auto state = parseUnitState(*bytes);
    if (!state) {
        // The parse error is prefixed with the file path.
        return makeError(file.string() + ": " + state.error().message);
    }
    return state;
}

Result<void> saveUnit(const std::string& name, const UnitState& state) {
    return fs::writeFileAtomically(unitFolder(name) / kStateFile, formatUnitState(state));
}

}  // namespace lodestack::simrobot
