#pragma once
// Disc list files: one per disc, the lines that the writer burns. Paths in them are
// line-safe; destinations are the names the disc will carry.

#include <filesystem>
#include <future>
#include <string>
#include <string_view>

#include "platform/fs/file_io.h"
#include "tools/tallyman/plan_ports.h"

namespace lodestack::tallyman {

// "%03d": at least three digits.
std::string discNumberText(int discNumber);

// A path on the disc, relative to its root; the root itself is the empty folder.
std::string joinDiscPath(std::string_view folder, std::string_view name);

// A path in the file system.
std::string joinPath(std::string_view folder, std::string_view name);

// "DATA=<destination><<source>".
std::string dataLine(std::string_view destination, std::string_view source);

// "<target>/<title><nnn>.txt", no separator before the number.
std::string discListPath(std::string_view targetFolder, std::string_view title, int discNumber);

// UTF-16LE with a byte-order mark, CRLF after every line, replaced as any file
// (fs::AtomicFileWriter); the first error is kept and told by finish().
class FileDiscListStore : public DiscListStore {
public:
    FileDiscListStore() = default;
    FileDiscListStore(const FileDiscListStore&) = delete;
    FileDiscListStore& operator=(const FileDiscListStore&) = delete;

    ~FileDiscListStore() override;

    void start(const std::string& path) override;
    void addLine(std::string_view line) override;
    Result<void> finish() override;
    void abandon() override;
    // Syncs on a second thread; every other call waits for it first.
    void syncAhead() override;

private:
    void flush();
    void awaitSync();

    fs::AtomicFileWriter m_file;
    Result<void> m_state;  // the first error of the list being written
    std::string m_buffer;
    std::future<Result<void>> m_sync;  // a sync ahead under way
};

}  // namespace lodestack::tallyman
