#pragma once
// The daily log: one line per event, the message stored with the tens and units
// digits of every byte swapped and shifted by the digit sum of the second. The
// whole day's file is rewritten after each line; logging is for rare events.

#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "traybot/ports/clock.h"

namespace lodestack::traybot {

// "%4d-%02d-%02d %2d:%02d:%02d : [0] "
std::string logHeader(const std::tm& time);
char transformLogByte(char byte, int shift);
std::string transformLogText(std::string_view message, int second);
// "<folder>/YYYYMMDD.log" for the given day.
std::filesystem::path dailyLogFile(const std::filesystem::path& folder, const std::tm& day);

class TraybotLog {
public:
    // The file is fixed now, so lines after midnight stay in the start day's file.
    // An existing file's lines are kept.
    TraybotLog(const std::filesystem::path& folder, Clock& clock);

    // Safe from any thread. A file that cannot be written loses the line, nothing more.
    void write(std::string_view message);

    const std::filesystem::path& file() const { return m_file; }

private:
    Clock& m_clock;
    std::filesystem::path m_file;
    std::mutex m_lock;
    std::vector<std::string> m_lines;
};

}  // namespace lodestack::traybot
