/*
 * Keeps the day's log as lines in memory, loaded from the file when the log is made, and writes
 * all of them back each time one is added. Each line is a time header followed by the message run
 * through the per-byte transform, with the shift taken from the current second.
 */
#include "traybot/log/traybot_log.h"

#include <cstdio>
#include <system_error>

#include "platform/fs/file_io.h"

namespace lodestack::traybot {

namespace {

// A trailing newline adds no empty last line, while blank lines inside are kept.
std::vector<std::string> splitAtNewlines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        lines.emplace_back(bytes.substr(0, end));
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

}  // namespace

std::string logHeader(const std::tm& time) {
    char header[64];
    std::snprintf(header, sizeof(header), "%4d-%02d-%02d %2d:%02d:%02d : [%d] ",
                  time.tm_year + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                  time.tm_sec, 0);
    return header;
}

char transformLogByte(char byte, int shift) {
    const int value = static_cast<signed char>(byte);
    const int hundreds = value / 100;
    const int tens = (value - 100 * hundreds) / 10;
    const int units = value - 100 * hundreds - 10 * tens;
    // Example at second 37, shift 3 + 7 = 10: 'A' is 65, split into 0, 6, 5, swapped to 56, plus
    // 10 gives 66, 'B'. Results under 32 are raised by 220.
    int changed = 100 * hundreds + 10 * units + tens + shift;
    if (changed < 32) {
        changed += 220;
    }
    return static_cast<char>(static_cast<unsigned char>(changed & 0xFF));
}

std::string transformLogText(std::string_view message, int second) {
    const int shift = second / 10 + second % 10;
    std::string transformed(message);
    for (char& byte : transformed) {
        byte = transformLogByte(byte, shift);
    }
    return transformed;
}

std::filesystem::path dailyLogFile(const std::filesystem::path& folder, const std::tm& day) {
    char name[32];
    std::snprintf(name, sizeof(name), "%4d%02d%02d.log", day.tm_year + 1900, day.tm_mon + 1,
                  day.tm_mday);
    return folder / name;
}

TraybotLog::TraybotLog(const std::filesystem::path& folder, Clock& clock)
    : m_clock(clock), m_file(dailyLogFile(folder, clock.localNow())) {
    std::error_code ignored;
    // Errors are ignored; if the folder cannot be made, later writes fail and the lines stay only
    // in memory.
    std::filesystem::create_directory(folder, ignored);  // only the last level, as a log folder
    if (auto bytes = fs::readFileBytes(m_file)) {
        m_lines = splitAtNewlines(*bytes);
    }
}

void TraybotLog::write(std::string_view message) {
    const std::tm now = m_clock.localNow();
    std::lock_guard guard(m_lock);
    m_lines.push_back(logHeader(now) + transformLogText(message, now.tm_sec));
    std::string bytes;
    for (const std::string& line : m_lines) {
        bytes += line;
        bytes += '\n';
    }
    (void)fs::writeFileAtomically(m_file, bytes);
}

}  // namespace lodestack::traybot
