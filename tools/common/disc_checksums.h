#pragma once
// Per-file SHA-256 checksums on our discs: the job and disc list line that turns them on
// (a pass-through line for the planner, so the planner and the writer read it alike) and
// the list's place at the disc root, which no source may take.

#include <optional>
#include <string_view>

namespace lodestack::tools {

inline constexpr std::string_view kChecksumFolder = ".lodestack";
inline constexpr std::string_view kChecksumListName = "SHA256SUMS";
inline constexpr std::string_view kChecksumListPath = ".lodestack/SHA256SUMS";

inline constexpr std::string_view kChecksumsOnLine = "Checksums = YES";
inline constexpr std::string_view kChecksumsOffLine = "Checksums = NO";

// On or off for a trimmed line that sets the switch, nullopt for any other line; the
// last such line of a file wins, as with the other YES/NO lines.
inline std::optional<bool> checksumsSwitch(std::string_view trimmedLine) {
    if (trimmedLine.starts_with(kChecksumsOnLine)) {
        return true;
    }
    if (trimmedLine.starts_with(kChecksumsOffLine)) {
        return false;
    }
    return std::nullopt;
}

}  // namespace lodestack::tools
