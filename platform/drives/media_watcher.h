#pragma once
// Media arrivals in real optical drives, from the udev event monitor. A program
// watches fd() (poll, a QSocketNotifier) and calls drain() when it is readable.
// Virtual drives need no watcher: they broadcast their arrivals themselves.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drives/drive_ops.h"
#include "platform/drives/property_lookup.h"
#include "platform/result.h"

namespace lodestack::drives {

class MediaWatcher {
public:
    virtual ~MediaWatcher() = default;
    // Readable while events wait.
    virtual int fd() const = 0;
    // The device ids of the drives that received a medium since the last call, in order.
    virtual std::vector<std::string> drain() = 0;
};

// Fails where no udev database exists, as no event would ever come.
Result<std::unique_ptr<MediaWatcher>> openMediaWatcher(
    const SystemView& view = SystemView::current());

// The drive that received a medium, when a block device event says so: a "change"
// of an optical drive with DISK_MEDIA_CHANGE=1 that now holds a medium (opening the
// tray is a media change too).
std::optional<std::string> mediaArrival(std::string_view action, std::string_view sysname,
                                        const PropertyLookup& property);

}  // namespace lodestack::drives
