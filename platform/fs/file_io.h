#pragma once
// Whole-file reading and replacing. A replaced file is written beside itself and
// renamed over the old one, so a reader sees either the old or the new bytes, never
// a half-written file.

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/posix/unique_fd.h"
#include "platform/result.h"

namespace lodestack::fs {

// Error code ENOENT tells a missing file from one that cannot be read.
Result<std::string> readFileBytes(const std::filesystem::path& file);

// Replaces (or creates) the file. An existing file keeps its permission bits; a
// symbolic link keeps pointing at the file it names. The folder must exist.
Result<void> writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Creates an empty file where nothing is yet (O_EXCL): false when the name is taken.
Result<bool> createNewFile(const std::filesystem::path& file);

// Replaces (or creates) target with a copy of source, as writeFileAtomically does:
// a copy cut short (a full disk, a killed process) leaves target as it was.
Result<void> copyFileAtomically(const std::filesystem::path& source,
                                const std::filesystem::path& target);

// The same replacement for a file written in pieces: nothing shows at the path
// until commit(); a writer abandoned or dropped before that leaves nothing behind.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Abandons a replacement still open.
    Result<void> open(const std::filesystem::path& file);
    Result<void> write(std::string_view bytes);
    // Keeps an existing file's permission bits and makes the bytes so far durable,
    // so that a commit() with nothing written since only renames. Lets the wait for
    // the disk overlap other work.
    Result<void> sync();
    // Keeps an existing file's permission bits, makes the bytes durable, renames.
    Result<void> commit();
    void abandon();

private:
    Result<void> fail(int code);

    std::filesystem::path m_file;    // as named by the caller, for messages
    std::filesystem::path m_target;  // where the rename lands
    std::filesystem::path m_temporary;
    posix::UniqueFd m_fd;
    bool m_synced = false;  // nothing written since the last sync()
};

}  // namespace lodestack::fs
