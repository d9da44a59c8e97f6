#include "tools/tallyman/disc_list.h"

#include <cstdio>

#include "platform/text/text.h"

namespace lodestack::tallyman {

std::string discNumberText(int discNumber) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", discNumber);
    return digits;
}

std::string joinDiscPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) {
        return std::string(name);
    }
    std::string joined(folder);
    joined += '/';
    joined += name;
    return joined;
}

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string joined(folder);
    if (!joined.ends_with('/')) {
        joined += '/';
    }
    joined += name;
    return joined;
}

std::string dataLine(std::string_view destination, std::string_view source) {
    return "DATA=" + text::escapeLineSafePath(text::escapeInvalidUtf8(destination)) + "<" +
           text::escapeLineSafePath(source);
}

std::string discListPath(std::string_view targetFolder, std::string_view title, int discNumber) {
    return joinPath(targetFolder, std::string(title) + discNumberText(discNumber) + ".txt");
}

Result<void> FileDiscListStore::save(const std::string& path,
                                     const std::vector<std::string>& lines) {
    return text::writeUtf16LeLines(path, lines);
}

}  // namespace lodestack::tallyman
