/*
 * Maps stored job texts to display pieces. Result codes become language keys, comments become
 * lines, byte counts become rounded KB text, and disc indexes become disc titles.
 */
#include "app/catalogue/model/job_summary.h"

#include <cstdio>

#include "app/core/language/numbers.h"

namespace lodestack::catalogue {

std::string_view listResultKey(std::string_view result) {
    // Only the upper-case codes match here; "s" gives an empty key, while summaryResultKey accepts
    // it.
    if (result == "S") {
        return "Archive.lvBWRReportResultOK";
    }
    if (result == "F") {
        return "Archive.lvBWRReportResultFailed";
    }
    return {};
}

std::string_view summaryResultKey(std::string_view result) {
    if (result == "F" || result == "f") {
        return "Query.stResultFail";
    }
    if (result == "S" || result == "s") {
        return "Query.stResultOK";
    }
    return "Uqery.stResultEmpty";
}

std::vector<std::string> commentLines(std::string_view comments) {
    std::vector<std::string> lines;
    if (comments.empty() || comments == "(null)") {
        return lines;
    }
    // Every "|" starts a new line, so "a||b" gives "a", "" and "b", and a trailing "|" gives an
    // empty last line.
    while (true) {
        const auto bar = comments.find('|');
        lines.emplace_back(comments.substr(0, bar));
        if (bar == std::string_view::npos) {
            return lines;
        }
        comments.remove_prefix(bar + 1);
    }
}

std::string kilobytesText(std::uint64_t bytes) {
    // Any remainder adds one KB: 1025 bytes give 2 KB, 1024 give 1, and 0 gives 0.
    const std::uint64_t kilobytes = bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0);
    return corvath::groupDigits(static_cast<std::int64_t>(kilobytes)) + "  KB";
}

std::string discTitle(std::string_view jobId, std::int64_t discIndex) {
    char number[32];
    // The index is padded to at least three digits, e.g. 7 gives "007" and 1234 stays "1234".
    std::snprintf(number, sizeof number, "%03lld", static_cast<long long>(discIndex));
    return std::string(jobId) + "-" + number;
}

}  // namespace lodestack::catalogue
