#pragma once
// Language texts used as formats keep their printf placeholders ("%s", "%d",
// "%I64d", "%.2f"...). They are filled with ready-made argument texts in order, so a
// translation with a wrong placeholder shows a wrong word, never crashes.

#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

// Replaces each placeholder in turn with the next argument ("%%" gives "%"); a
// placeholder without an argument becomes empty.
std::string fillPlaceholders(std::string_view format, const std::vector<std::string>& arguments);

}  // namespace lodestack::corvath
