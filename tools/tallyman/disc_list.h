#pragma once
// Disc list files: one per disc, the lines that the writer burns. Paths in them are
// line-safe; destinations are the names the disc will carry.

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

class FileDiscListStore : public DiscListStore {
public:
    Result<void> save(const std::string& path, const std::vector<std::string>& lines) override;
};

}  // namespace lodestack::tallyman
