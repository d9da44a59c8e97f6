#pragma once
// The words of one simdrive command: positional words and "--option VALUE" pairs.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/result.h"

namespace lodestack::simdrive {

struct Arguments {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;

    std::optional<std::string> option(const std::string& name) const;
};

// Every option takes a value; an option not in `allowed`, a repeated option or one
// without its value is an error that names it.
Result<Arguments> parseArguments(const std::vector<std::string>& words,
                                 const std::set<std::string>& allowed);

// Decimal numbers only, whole word, within [min, max].
Result<unsigned long long> parseNumber(const std::string& what, const std::string& text,
                                       unsigned long long min, unsigned long long max);

}  // namespace lodestack::simdrive
