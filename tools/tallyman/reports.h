#pragma once
// The reports the planner sends; `key` is always empty.

#include <string_view>

namespace lodestack::tallyman {

inline constexpr std::string_view kItemFile = "File";    // a file placed whole, or a segment closed
inline constexpr std::string_view kItemSplit = "Split";  // a segment file written
inline constexpr std::string_view kItemText = "Text";    // a disc list file written
// A source took another name on its disc, its first path being taken by the source
// in value2; the disc list and the index carry the new name.
inline constexpr std::string_view kItemRenamed = "Renamed";
inline constexpr std::string_view kItemError = "Error";  // the plan stopped at this path
inline constexpr std::string_view kItemEnd = "End";      // always the last report

}  // namespace lodestack::tallyman
