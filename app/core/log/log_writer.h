#pragma once
// The main program's log: one time-stamped line per call, UTF-8 with a byte-order
// mark, in <data folder>/Log/log.txt. Log lines are English and never translated.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lodestack::corvath {

using Clock = std::function<std::chrono::system_clock::time_point()>;

class LogWriter {
public:
    explicit LogWriter(std::filesystem::path file, Clock clock = std::chrono::system_clock::now);

    const std::filesystem::path& file() const { return m_file; }
    // Appends one line; a message is kept whole however long. A failed write
    // passes silently: the log must never stop the program.
    void write(std::string_view message) const;

private:
    std::filesystem::path m_file;
    Clock m_clock;
};

// "%4d-%02d-%02d %2d:%02d:%02d " followed by the message.
std::string formatLogLine(const std::tm& local, std::string_view message);

// The writer behind WriteLog; nullptr silences the log.
void installLog(const LogWriter* writer);

// Formats like printf and writes one line through the installed writer.
void WriteLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lodestack::corvath
