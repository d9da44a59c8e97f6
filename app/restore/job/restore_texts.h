#pragma once
// Small texts of the restore side: the job name and time stamp carried in an index
// database's file name, disc paths.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace lodestack::corvath {

// An index database is named "<14-digit time stamp>-<job name>.db".
struct IndexStamp {
    std::string jobName;
    std::array<std::string, 6> dateParts;  // year, month, day, hour, minute, second
};
std::optional<IndexStamp> parseIndexName(std::string_view indexPath);

// The path on the disc of "<device id>:/<path>", or the text itself when it holds
// no device id.
std::string pathOnDisc(std::string_view discPath);

// The folder part of a path ("a/b/c.txt" -> "a/b"), and the last name.
std::string folderPart(std::string_view path);
std::string fileNamePart(std::string_view path);

// A segment's suffix: ".end" after the number for the last one.
// "Movie.avi.002" -> "Movie.avi", "Movie.avi.003.end" -> "Movie.avi".
std::string withoutSegmentSuffix(std::string_view path);

}  // namespace lodestack::corvath
