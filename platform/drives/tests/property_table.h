#pragma once
// udev properties from a table, as a device would answer them.

#include <map>
#include <string>

#include "platform/drives/property_lookup.h"

namespace lodestack::drives::testing {

using Properties = std::map<std::string, std::string>;

inline PropertyLookup lookupIn(const Properties& properties) {
    return [&properties](const char* name) {
        const auto found = properties.find(name);
        return found == properties.end() ? std::string() : found->second;
    };
}

}  // namespace lodestack::drives::testing
