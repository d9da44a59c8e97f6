/*
 * Writes the recording layer's log. open truncates or creates the file and its folders, and write
 * appends one time-stamped line under a mutex, doing nothing while no file is open.
 */
#include "recorder/recorder_log.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>

namespace lodestack::recorder {

Result<void> RecorderLog::open(const std::filesystem::path& file) {
    std::lock_guard lock(m_mutex);
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    m_file.reset(std::fopen(file.c_str(), "w"));
    if (!m_file) {
        // errno is copied before the message is built, since building it could change errno.
        const int err = errno;
        return makeError(
            "cannot create the recorder log " + file.string() + ": " + std::strerror(err), err);
    }
    return {};
}

void RecorderLog::close() {
    std::lock_guard lock(m_mutex);
    m_file.reset();
}

void RecorderLog::write(std::string_view line) {
    std::lock_guard lock(m_mutex);
    if (!m_file) {
        return;
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // Milliseconds within the second, printed as three digits: 1234567 ms since the epoch gives
    // .567.
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    std::fprintf(m_file.get(), "%s.%03lld %.*s\n", stamp, static_cast<long long>(millis),
                 static_cast<int>(line.size()), line.data());
    // Flushed per line so the file stays current while the run goes on.
    std::fflush(m_file.get());
}

}  // namespace lodestack::recorder
