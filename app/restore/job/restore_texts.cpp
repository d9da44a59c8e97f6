/*
 * Takes apart the small texts of the restore side: the time stamp and job name in an index
 * database's file name, the disc path with or without its device id, a path's folder and last
 * name, and a split segment's numeric suffix.
 */
#include "app/restore/job/restore_texts.h"

#include <algorithm>
#include <cctype>

#include "discfs/disc_path.h"

namespace lodestack::corvath {

std::optional<IndexStamp> parseIndexName(std::string_view indexPath) {
    const std::string name = fileNamePart(indexPath);
    constexpr std::size_t kStampLength = 14;
    // The shortest accepted name is 18 characters: 14 digits, the dash and ".db", which leaves an
    // empty job name.
    if (name.size() < kStampLength + 4 || name[kStampLength] != '-' || !name.ends_with(".db")) {
        return std::nullopt;
    }
    const std::string_view stamp(name.data(), kStampLength);
    if (!std::all_of(stamp.begin(), stamp.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        return std::nullopt;
    }
    IndexStamp parsed;
    // The job name runs from index 15 up to the ".db": a 24-character name gives a 6-character job
    // name.
    parsed.jobName = name.substr(kStampLength + 1, name.size() - kStampLength - 4);
    parsed.dateParts = {std::string(stamp.substr(0, 4)),  std::string(stamp.substr(4, 2)),
                        std::string(stamp.substr(6, 2)),  std::string(stamp.substr(8, 2)),
                        std::string(stamp.substr(10, 2)), std::string(stamp.substr(12, 2))};
    return parsed;
}

// Text that discfs::parseDiscPath does not accept is returned unchanged.
std::string pathOnDisc(std::string_view discPath) {
    const auto parsed = discfs::parseDiscPath(discPath);
    return parsed ? parsed->pathOnDisc : std::string(discPath);
}

std::string folderPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

std::string fileNamePart(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string withoutSegmentSuffix(std::string_view path) {
    constexpr std::string_view kEnd = ".end";
    // Exactly 4 characters are cut, or 8 when the path ends in ".end", so the number is taken to
    // be a dot and three characters. A path shorter than the cut becomes empty.
    const std::size_t cut = path.ends_with(kEnd) ? 8 : 4;
    return std::string(path.substr(0, path.size() >= cut ? path.size() - cut : 0));
}

}  // namespace lodestack::corvath
