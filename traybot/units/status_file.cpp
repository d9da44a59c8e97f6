/*
 * Edits a unit's status file as a vector of text lines and writes the lines back in one piece;
 * setStatusKey changes only the vector, and nothing reaches disk until saveStatusLines is called.
 */
#include "traybot/units/status_file.h"

#include <algorithm>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"

namespace lodestack::traybot {

namespace {

// Any line opening with '[' ends the current section, whatever follows it.
bool isSectionLine(std::string_view line) {
    return line.starts_with('[');
}

}  // namespace

std::filesystem::path reportFolder() {
    return fs::dataFolder() / "Report";
}

std::filesystem::path statusFilePath(const std::filesystem::path& folder,
                                     std::string_view robotId) {
    return folder / (std::string(robotId) + ".ini");
}

void setStatusKey(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                  std::string_view value) {
    const std::string sectionLine = "[" + std::string(section) + "]";
    const std::string keyStart = std::string(key) + "=";
    // An empty value becomes a single space, so the line reads "key= ".
    const std::string keyLine = keyStart + (value.empty() ? std::string(" ") : std::string(value));
    // The section line must match exactly, brackets and case included.
    auto line = std::find(lines.begin(), lines.end(), sectionLine);
    if (line == lines.end()) {
        lines.push_back(sectionLine);
        lines.push_back(keyLine);
        return;
    }
    for (++line; line != lines.end() && !isSectionLine(*line); ++line) {
        // Matching on "key=" keeps key Online from matching a line such as OnlineSince=.
        if (line->starts_with(keyStart)) {
            *line = keyLine;
            return;
        }
    }
    // line now points at the next section header or at the end, so the key lands last in its
    // section: setting y=2 in [A] of [A], x=1, [B] gives [A], x=1, y=2, [B].
    lines.insert(line, keyLine);
}

Result<void> saveStatusLines(const std::filesystem::path& file,
                             const std::vector<std::string>& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        // Every line, the last one included, ends with a newline.
        bytes += '\n';
    }
    return fs::writeFileAtomically(file, bytes);
}

}  // namespace lodestack::traybot
