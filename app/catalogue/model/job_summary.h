#pragma once
// The texts of a job's summary and file list that do not come from the language
// file: which result key applies, the comment lines, sizes in KB.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::catalogue {

// "Archive.lvBWRReportResultOK" for "S", "Archive.lvBWRReportResultFailed" for "F";
// empty (no text) otherwise.
std::string_view listResultKey(std::string_view result);
// "Query.stResultFail" for "F", "Query.stResultOK" for "S", without regard to case;
// "Uqery.stResultEmpty" otherwise (the key is spelled so).
std::string_view summaryResultKey(std::string_view result);

// The comments split at every "|" (blanks do not split); none for empty comments
// or "(null)".
std::vector<std::string> commentLines(std::string_view comments);

// The size in KB rounded up and grouped, as "%s  KB".
std::string kilobytesText(std::uint64_t bytes);

// "%s-%03d": the disc title of a disc of a job.
std::string discTitle(std::string_view jobId, std::int64_t discIndex);

}  // namespace lodestack::catalogue
