/*
 * Supplies the data of the folder tree: the top nodes, a folder's entries sorted for display, and
 * the optical mount points parsed from mountinfo. listFolder reads a folder through
 * visitSourceFolder, drops each path that hidden() rejects, and reorders the rest with
 * sortedOrder. sortedOrder sorts indices rather than entries, so the same order can be applied to
 * tree items. Each mount point is field five of a mountinfo line, and the file system type and
 * source are found after the lone "-" separator.
 */
#include "app/archive/screen/folder_listing.h"

#include <QCollator>
#include <QString>
#include <algorithm>
#include <numeric>
#include <sstream>

#include "app/archive/screen/source_list.h"
#include "platform/fs/file_io.h"
#include "platform/fs/source_entries.h"

namespace lodestack::corvath {

namespace {

// mountinfo writes blanks, tabs, newlines and backslashes in octal ("\040").
std::string unescapeMountField(std::string_view field) {
    // Only a backslash followed by three octal digits is decoded, so "My\040Disc" becomes "My
    // Disc". Any other backslash is copied as it is.
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view octal = field.substr(i + 1, 3);
            if (std::all_of(octal.begin(), octal.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                // The digits are read in base 8, so "040" gives 32, a blank.
                out += static_cast<char>(std::stoi(std::string(octal), nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

bool isOpticalMount(std::string_view fsType, std::string_view source) {
    return fsType == "iso9660" || fsType == "udf" || source.starts_with("/dev/sr");
}

}  // namespace

std::vector<FolderEntry> topFolders(const std::string& homeFolder) {
    std::vector<FolderEntry> top{{"/", true}};
    // An empty home folder, or a home folder of "/", would add nothing new, so only "/" is
    // returned then.
    if (!homeFolder.empty() && homeFolder != "/") {
        top.push_back({homeFolder, true});
    }
    return top;
}

std::set<std::string, std::less<>> opticalMountPoints(std::string_view mountInfo) {
    std::set<std::string, std::less<>> points;
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<std::string> words;
        for (std::string word; fields >> word;) {
            words.push_back(word);
        }
        // The number of optional fields before "-" varies, so the type and source are found
        // relative to the separator. The mount point, at index 4, comes before the optional
        // fields.
        const auto separator = std::find(words.begin(), words.end(), "-");
        // A line is skipped if it is too short, has no separator, or has fewer than two fields
        // after the separator.
        if (words.size() < 5 || separator == words.end() || words.end() - separator < 3) {
            continue;
        }
        if (isOpticalMount(*(separator + 1), *(separator + 2))) {
            points.insert(unescapeMountField(words[4]));
        }
    }
    return points;
}

std::set<std::string, std::less<>> opticalMountPoints() {
    const auto text = fs::readFileBytes("/proc/self/mountinfo");
    // If mountinfo cannot be read the set is empty, and no mount point is hidden.
    return text ? opticalMountPoints(*text) : std::set<std::string, std::less<>>{};
}

std::vector<std::size_t> sortedOrder(const std::vector<FolderEntry>& entries) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<QString> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) {
        names.push_back(QString::fromStdString(displayName(entry.path)));
    }
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Folders come before files. Names that the collator treats as equal, such as "Foo" and "foo",
    // fall back to a byte comparison of the full paths, so the order is total and repeatable.
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (entries[a].isFolder != entries[b].isFolder) {
            return entries[a].isFolder;
        }
        const int compared = collator.compare(names[a], names[b]);
        return compared != 0 ? compared < 0 : entries[a].path < entries[b].path;
    });
    return order;
}

std::optional<std::vector<FolderEntry>> listFolder(
    const std::string& folder, const std::function<bool(const std::string&)>& hidden) {
    std::vector<FolderEntry> entries;
    const bool opened =
        fs::visitSourceFolder(folder, [&](std::string_view name, const fs::SourceEntry& entry) {
            std::string path = fs::childPath(folder, name);
            if (!(hidden && hidden(path))) {
                entries.push_back({std::move(path), entry.isFolder});
            }
            // Returning true keeps the visit going through every entry.
            return true;
        });
    // When the visit reports failure, the entries gathered so far are dropped. nullopt is
    // returned, which is distinct from a readable empty folder.
    if (!opened) {
        return std::nullopt;
    }
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    for (const std::size_t index : sortedOrder(entries)) {
        sorted.push_back(std::move(entries[index]));
    }
    return sorted;
}

}  // namespace lodestack::corvath
