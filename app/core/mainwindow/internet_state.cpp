#include "app/core/mainwindow/internet_state.h"

#include <fstream>
#include <sstream>
#include <string>

namespace lodestack::corvath {

namespace {

std::string readAll(const char* file) {
    std::ifstream in(file);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

template <class Predicate>
bool anyLine(std::string_view table, Predicate matches) {
    std::istringstream lines{std::string(table)};
    std::string line;
    while (std::getline(lines, line)) {
        if (matches(line)) {
            return true;
        }
    }
    return false;
}

}  // namespace

// /proc/net/route: "Iface Destination Gateway ..." with the destination in hex;
// 00000000 on a non-loopback interface is the default route.
bool ipv4TableHasDefaultRoute(std::string_view routeTable) {
    return anyLine(routeTable, [](const std::string& line) {
        std::istringstream fields(line);
        std::string iface, destination;
        fields >> iface >> destination;
        return iface != "lo" && destination == "00000000";
    });
}

// /proc/net/ipv6_route: destination, prefix length, ..., interface last; a ::/0
// route that is not the unreachable route on "lo".
bool ipv6TableHasDefaultRoute(std::string_view routeTable) {
    return anyLine(routeTable, [](const std::string& line) {
        std::istringstream fields(line);
        std::string destination, prefixLength, field, iface;
        fields >> destination >> prefixLength;
        while (fields >> field) {
            iface = field;
        }
        return destination == std::string(32, '0') && prefixLength == "00" && iface != "lo";
    });
}

bool hasInternetConnection() {
    return ipv4TableHasDefaultRoute(readAll("/proc/net/route")) ||
           ipv6TableHasDefaultRoute(readAll("/proc/net/ipv6_route"));
}

}  // namespace lodestack::corvath
