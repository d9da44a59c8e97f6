/*
 * Reads the facts for the start-up log block from text files under `root` and formats them as
 * lines. Each reader tolerates a missing or unreadable file by yielding an empty text, no entries
 * or zero, so a sparse root still gives a complete block. Only the architecture comes from uname
 * and the language from the environment, so those two ignore `root`.
 */
#include "traybot/log/platform_info.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace lodestack::traybot {

namespace {

constexpr std::size_t kMaxProcessors = 16;

// An empty string when the file is missing or empty; only the first line is read.
std::string firstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Strips spaces and tabs only; an all-blank text gives an empty view.
std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) {
        return {};
    }
    const auto end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

// os-release values may be quoted.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// The value of "key<sep>value" lines such as cpuinfo's "model name\t: ...".
std::vector<std::string> valuesOf(const std::filesystem::path& file, std::string_view key,
                                  char separator) {
    std::vector<std::string> values;
    std::ifstream in(file);
    // Every matching line adds a value, so cpuinfo yields one model name per processor it lists;
    // the split is at the first separator, so later separators stay in the value.
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(separator);
        if (at != std::string::npos && trimmed(std::string_view(line).substr(0, at)) == key) {
            values.emplace_back(unquoted(trimmed(std::string_view(line).substr(at + 1))));
        }
    }
    return values;
}

std::uint64_t memoryBytes(const std::filesystem::path& meminfo, std::string_view key) {
    const auto values = valuesOf(meminfo, key, ':');
    std::uint64_t kib = 0;
    if (!values.empty()) {
        // from_chars parses the leading digits and stops at the unit, e.g. "16318468 kB" gives
        // 16318468 KiB, returned as 16710111232 bytes; text with no leading digits leaves 0.
        std::from_chars(values.front().data(), values.front().data() + values.front().size(), kib);
    }
    return kib * 1024;
}

std::string biosText(const std::filesystem::path& dmi) {
    std::string text;
    for (const char* field : {"bios_vendor", "bios_version", "bios_date"}) {
        const std::string value = firstLine(dmi / field);
        if (!value.empty()) {
            // Nonempty fields are joined with one space, and missing ones add no extra space.
            text += (text.empty() ? "" : " ") + value;
        }
    }
    return text;
}

std::string languageOf() {
    // The first variable set to a nonempty value wins, in this order; with none set, the text is
    // "C".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

}  // namespace

PlatformFacts readPlatformFacts(const std::filesystem::path& root) {
    PlatformFacts facts;
    facts.kernel = firstLine(root / "proc/sys/kernel/ostype");
    facts.release = firstLine(root / "proc/sys/kernel/osrelease");
    const auto names = valuesOf(root / "etc/os-release", "PRETTY_NAME", '=');
    facts.distribution = names.empty() ? "" : names.front();
    utsname system{};
    facts.architecture = uname(&system) == 0 ? system.machine : "Unknown";
    facts.language = languageOf();
    facts.processors = valuesOf(root / "proc/cpuinfo", "model name", ':');
    if (facts.processors.size() > kMaxProcessors) {
        facts.processors.resize(kMaxProcessors);
    }
    facts.memoryTotal = memoryBytes(root / "proc/meminfo", "MemTotal");
    facts.memoryAvailable = memoryBytes(root / "proc/meminfo", "MemAvailable");
    facts.bios = biosText(root / "sys/class/dmi/id");
    return facts;
}

std::vector<std::string> platformInfoLines(const PlatformFacts& facts) {
    std::vector<std::string> lines{
        "-------------------------  PlatForm Information ----------------------",
        facts.kernel + " [Release: " + facts.release + "; Distribution: " + facts.distribution +
            "]",
        "OS : " + facts.architecture + " Language : " + facts.language,
        "-------------------------  HardWare Information ----------------------",
    };
    for (const std::string& processor : facts.processors) {
        lines.push_back("CPU: " + processor);
    }
    // The shift by 20 truncates bytes to whole MiB: the 16710111232 bytes above give 15936 MB.
    lines.push_back("RAM Total: " + std::to_string(facts.memoryTotal >> 20) + " MB");
    lines.push_back("RAM Avail: " + std::to_string(facts.memoryAvailable >> 20) + " MB");
    lines.push_back("Bios: " + facts.bios);
    lines.push_back("----------------------------------------------------------------------");
    return lines;
}

}  // namespace lodestack::traybot
