// Which udev block events are media arrivals: opening the tray changes the medium
// too, and card readers and disks report media changes of their own.
#include <gtest/gtest.h>

#include "platform/drives/media_watcher.h"
#include "platform/drives/tests/property_table.h"

namespace lodestack::drives {
namespace {

using testing::lookupIn;
using testing::Properties;

struct EventCase {
    const char* action;
    const char* sysname;
    Properties properties;
    std::optional<std::string> arrival;
};

TEST(MediaEvents, OnlyAMediumArrivingInAnOpticalDriveCounts) {
    const Properties inserted{{"DISK_MEDIA_CHANGE", "1"}, {"ID_CDROM", "1"},
                              {"ID_CDROM_MEDIA", "1"}};
    const std::vector<EventCase> cases{
        {"change", "sr0", inserted, "/dev/sr0"},
        {"change", "sr12", inserted, "/dev/sr12"},
        {"change", "sr0", {{"DISK_MEDIA_CHANGE", "1"}, {"ID_CDROM", "1"}}, std::nullopt},
        {"change", "sr0", {{"ID_CDROM", "1"}, {"ID_CDROM_MEDIA", "1"}}, std::nullopt},
        {"add", "sr0", inserted, std::nullopt},
        {"change", "sdb", {{"DISK_MEDIA_CHANGE", "1"}, {"ID_CDROM_MEDIA", "1"}}, std::nullopt},
    };
    for (const EventCase& event : cases) {
        EXPECT_EQ(mediaArrival(event.action, event.sysname, lookupIn(event.properties)),
                  event.arrival)
            << event.action << " " << event.sysname << " with " << event.properties.size()
            << " properties";
    }
}

}  // namespace
}  // namespace lodestack::drives
