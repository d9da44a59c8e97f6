#pragma once
// The search tools' console mode, for scripts:
//   quarryall --query MASK [--min-size N] [--max-size N] [--from DATE] [--to DATE]
//             [--json] DATABASE_FOLDER
//   quarryone --query MASK [...] DATABASE_FILE
// Sizes are bytes, or with K, M or G (1024-based); dates are yyyy-mm-dd. One line per
// file (tab-separated: job name, disc title, folder, name, size, date) or a JSON array.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"
#include "siblings/quarry/search/file_search.h"

namespace lodestack::quarry {

struct ConsoleRequest {
    SearchQuery query;
    std::string location;  // folder or database file
    bool json = false;
};

// True when the arguments ask for the console mode (they hold --query).
bool wantsConsole(const std::vector<std::string>& arguments);

Result<ConsoleRequest> parseConsoleRequest(const std::vector<std::string>& arguments);
std::optional<std::uint64_t> parseSize(std::string_view text);

void writeTabbed(std::ostream& out, const std::vector<SearchHit>& hits);
void writeJson(std::ostream& out, const std::vector<SearchHit>& hits);

// Runs a console request: exit code 0 with hits, 1 when nothing was found,
// 2 for a wrong command line.
int runConsole(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace lodestack::quarry
