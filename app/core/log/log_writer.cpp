#include "app/core/log/log_writer.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <vector>

namespace lodestack::corvath {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
const LogWriter* g_installed = nullptr;

std::tm localTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

// A file that does not end with a line break gets one before the new line, so
// every call stays one line of its own.
bool endsWithLineBreak(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    in.seekg(-1, std::ios::end);
    char last = 0;
    return !in.get(last) || last == '\n';
}

std::string vformat(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

LogWriter::LogWriter(std::filesystem::path file, Clock clock)
    : m_file(std::move(file)), m_clock(std::move(clock)) {}

// Appending gives the same file as reading, extending and rewriting it, without
// the cost of rewriting up to 20 MiB for every line.
void LogWriter::write(std::string_view message) const {
    std::error_code ec;
    const bool fresh =
        !std::filesystem::exists(m_file, ec) || std::filesystem::file_size(m_file, ec) == 0;
    std::string bytes;
    if (fresh) {
        bytes = kUtf8Mark;
    } else if (!endsWithLineBreak(m_file)) {
        bytes = "\n";
    }
    bytes += formatLogLine(localTime(m_clock()), message);
    bytes += '\n';
    std::ofstream out(m_file, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string formatLogLine(const std::tm& local, std::string_view message) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%4d-%02d-%02d %2d:%02d:%02d ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    std::string line(stamp);
    line += message;
    return line;
}

void installLog(const LogWriter* writer) {
    g_installed = writer;
}

void WriteLog(const char* format, ...) {
    if (g_installed == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    const std::string message = vformat(format, args);
    va_end(args);
    g_installed->write(message);
}

}  // namespace lodestack::corvath
