#pragma once
// Disc list files: one per disc, the lines that the writer burns. Paths in them are
// line-safe; destinations are the names the disc will carry.

#include <filesystem>
#include <string>
#include <string_view>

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

// UTF-16LE with a byte-order mark, CRLF after every line. The list is written to a
// temporary file beside its path and renamed over it when finished, as any replaced
// file; an existing list keeps its permission bits and a symbolic link its target.
class FileDiscListStore : public DiscListStore {
public:
    FileDiscListStore() = default;
    ~FileDiscListStore() override;
    FileDiscListStore(const FileDiscListStore&) = delete;
    FileDiscListStore& operator=(const FileDiscListStore&) = delete;

    void start(const std::string& path) override;
    void addLine(std::string_view line) override;
    Result<void> finish() override;
    void abandon() override;

private:
    void flush();
    void fail(int code);

    std::filesystem::path m_target;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    int m_error = 0;  // the first errno of the list being written
    std::string m_buffer;
};

}  // namespace lodestack::tallyman
