#pragma once
// The recording layer's own log of one run: every drive call with its outcome,
// one time-stamped line each. Without a file the lines are dropped.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/result.h"

namespace lodestack::recorder {

class RecorderLog {
public:
    // Creates the file anew (its folder too); the log of one run only.
    Result<void> open(const std::filesystem::path& file);
    void close();
    bool isOpen() const { return m_file != nullptr; }

    // Safe from the drive's worker threads as well as the caller's.
    void write(std::string_view line);

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, FileCloser> m_file;
    std::mutex m_mutex;
};

}  // namespace lodestack::recorder
