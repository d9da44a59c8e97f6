#pragma once
// Whether the machine is online: a default route exists (IPv4 or IPv6).

#include <filesystem>
#include <string_view>

namespace lodestack::corvath {

bool hasInternetConnection();

// The rules on the route tables' text, for tests.
bool ipv4TableHasDefaultRoute(std::string_view routeTable);
bool ipv6TableHasDefaultRoute(std::string_view routeTable);

}  // namespace lodestack::corvath
