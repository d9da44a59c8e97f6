#pragma once
// The catalogue's own message window: the search tools send it a job database's
// path (a path message) to have corvath show that job's details.

#include <string_view>

namespace lodestack::catalogue {

inline constexpr std::string_view kCatalogueWindowTitle = "Lodestack catalogue";

}  // namespace lodestack::catalogue
