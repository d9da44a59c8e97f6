#pragma once
// A udev property of one device, by name; empty when the device has none. Tests
// answer from a table.

#include <functional>
#include <string>

namespace lodestack::drives {

using PropertyLookup = std::function<std::string(const char* name)>;

}  // namespace lodestack::drives
