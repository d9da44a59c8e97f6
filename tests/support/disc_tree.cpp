/*
 * Reads a whole disc through discfs into a map of path to bytes, and rebuilds split files from
 * their numbered segments. readDiscTree starts the recursive readFolder at the root, named by the
 * empty string. rejoinSegments takes such a map, keeps only the paths under a root prefix, sets
 * plain files aside, and groups segments by base name before joining each group in number order.
 */
#include "tests/support/disc_tree.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace lodestack::test_support {

namespace {

// Each ASSERT_* returns from the current call only, so a failure inside a subfolder is recorded
// while the caller goes on with its remaining entries.
void readFolder(discfs::DiscFileSystem& disc, const std::string& folder, FileBytes& out) {
    auto entries = disc.listFolder(folder);
    ASSERT_TRUE(entries) << folder << ": " << entries.error().message;
    for (const discfs::DiscEntry& entry : *entries) {
        // The root is "", so its entries get no leading slash: "a", then "a/b" one level down.
        const std::string path = folder.empty() ? entry.name : folder + "/" + entry.name;
        if (entry.isFolder) {
            readFolder(disc, path, out);
            continue;
        }
        auto file = disc.openFile(path);
        ASSERT_TRUE(file) << path;
        // The buffer is sized to the file, so a short read fails the test at the size check below.
        std::string bytes((*file)->size(), '\0');
        auto got = (*file)->read(0, std::as_writable_bytes(std::span(bytes)));
        ASSERT_TRUE(got) << path;
        ASSERT_EQ(*got, bytes.size()) << path;
        out[path] = bytes;
    }
}

// The segment number of "x.002" or "x.003.end", with the file name "x".
std::optional<std::pair<std::string, int>> segmentOf(std::string name) {
    // ".end" is stripped first, so "x.003.end" becomes "x.003" and then ("x", 3).
    if (name.ends_with(".end")) {
        name.resize(name.size() - 4);
    }
    const std::size_t dot = name.rfind('.');
    // Exactly three digits must follow the last dot: "x.12" and "x.0a1" are plain names.
    if (dot == std::string::npos || name.size() - dot != 4 ||
        name.find_first_not_of("0123456789", dot + 1) != std::string::npos) {
        return std::nullopt;
    }
    return std::pair{name.substr(0, dot), std::stoi(name.substr(dot + 1))};
}

}  // namespace

FileBytes readDiscTree(discfs::DiscFileSystem& disc) {
    FileBytes files;
    readFolder(disc, "", files);
    return files;
}

FileBytes rejoinSegments(const FileBytes& onDiscs, const std::string& rootOnDisc) {
    FileBytes files;
    std::map<std::string, std::map<int, std::string>> segments;
    for (const auto& [path, bytes] : onDiscs) {
        // A plain string prefix, so the root is matched as written, including its trailing "/".
        if (!path.starts_with(rootOnDisc)) {
            continue;
        }
        const std::string relative = path.substr(rootOnDisc.size());
        if (const auto segment = segmentOf(relative)) {
            segments[segment->first][segment->second] = bytes;
        } else {
            files[relative] = bytes;
        }
    }
    // The inner map orders parts by number, so "x.010" follows "x.009", and each part is appended
    // after any plain file already kept under the same name.
    for (const auto& [name, parts] : segments) {
        for (const auto& [number, bytes] : parts) {
            files[name] += bytes;
        }
    }
    return files;
}

}  // namespace lodestack::test_support
