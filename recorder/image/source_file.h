#pragma once
// Reads one source file while an image streams and holds it to the size it had when
// the image was planned: a file that vanished, shrank or grew is an error naming it,
// because padding or cutting it would put silently wrong bytes on the disc.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/result.h"

namespace lodestack::image {

class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    SourceFile(SourceFile&& other) noexcept;
    SourceFile& operator=(SourceFile&& other) noexcept;
    ~SourceFile();

    static Result<SourceFile> open(const std::string& path, std::uint64_t plannedSize);

    // Fills all of `out` (never past the planned size) or fails.
    Result<void> readExactly(std::span<std::byte> out);
    std::uint64_t remaining() const { return m_plannedSize - m_position; }
    // Checks the file still has its planned size, then closes it.
    Result<void> finish();

private:
    Error changedError(std::uint64_t nowSize) const;

    int m_fd = -1;
    std::string m_path;
    std::uint64_t m_plannedSize = 0;
    std::uint64_t m_position = 0;
};

// For a source whose bytes are never read (an empty file): it must still be there
// with its planned size.
Result<void> checkSourceUnchanged(const std::string& path, std::uint64_t plannedSize);

}  // namespace lodestack::image
