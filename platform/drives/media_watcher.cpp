/*
 * Watches udev for discs inserted into real drives. openMediaWatcher creates a netlink monitor
 * filtered to block disks and wraps it in UdevMediaWatcher. The caller polls fd() and calls
 * drain() when it is readable. drain() turns each queued event into a device path through
 * mediaArrival.
 */
#include "platform/drives/media_watcher.h"

#include <cerrno>

#include "platform/drives/udev_handles.h"

namespace lodestack::drives {

namespace {

class UdevMediaWatcher final : public MediaWatcher {
public:
    UdevMediaWatcher(UdevHandle context, UdevMonitorHandle monitor)
        : m_context(std::move(context)), m_monitor(std::move(monitor)) {}

    int fd() const override { return udev_monitor_get_fd(m_monitor.get()); }

    // The monitor's socket does not block: it answers null once the queue is empty.
    std::vector<std::string> drain() override {
        std::vector<std::string> arrivals;
        while (const UdevDeviceHandle device{udev_monitor_receive_device(m_monitor.get())}) {
            const char* action = udev_device_get_action(device.get());
            // An event without an action is passed with an empty action and so never counts as an
            // arrival.
            if (const auto drive = mediaArrival(action ? action : "",
                                                udev_device_get_sysname(device.get()),
                                                propertiesOf(device.get()))) {
                arrivals.push_back(*drive);
            }
        }
        return arrivals;
    }

private:
    // m_context is declared before m_monitor, so the monitor is destroyed first while its context
    // still exists.
    UdevHandle m_context;
    UdevMonitorHandle m_monitor;
};

}  // namespace

std::optional<std::string> mediaArrival(std::string_view action, std::string_view sysname,
                                        const PropertyLookup& property) {
    // All four must hold: a change event that reports a media change on an optical drive that now
    // holds a medium. Sysname "sr0" then yields "/dev/sr0".
    const bool arrived = action == "change" && property("DISK_MEDIA_CHANGE") == "1" &&
                         property("ID_CDROM") == "1" && property("ID_CDROM_MEDIA") == "1";
    if (!arrived || sysname.empty()) {
        return std::nullopt;
    }
    return "/dev/" + std::string(sysname);
}

Result<std::unique_ptr<MediaWatcher>> openMediaWatcher(const SystemView& view) {
    if (!view.useUdev) {
        return makeError("no udev database (/run/udev): media arrivals in real drives are not seen",
                         ENOENT);
    }
    UdevHandle context(udev_new());
    UdevMonitorHandle monitor(context ? udev_monitor_new_from_netlink(context.get(), "udev")
                                      : nullptr);
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "block", "disk") < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        // A missing monitor, a failed filter and a failed enable all share this one message.
        return makeError("cannot open the udev monitor of block devices", errno);
    }
    return std::unique_ptr<MediaWatcher>(
        std::make_unique<UdevMediaWatcher>(std::move(context), std::move(monitor)));
}

}  // namespace lodestack::drives
