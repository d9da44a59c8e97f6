#pragma once
// What discovery works through: the USB topology, the robot links, the drive trays,
// a clock, the places units are published, and a way to start its check and
// pairing threads. Tests put simulated or scripted pieces in each place.

#include <functional>
#include <memory>
#include <string_view>

#include "platform/result.h"
#include "platform/usb/usb_topology.h"
#include "traybot/ports/clock.h"
#include "traybot/robot/robot_link.h"
#include "traybot/robot/tray_ops.h"
#include "traybot/units/unit_store.h"
#include "traybot/view/status_grid.h"

namespace lodestack::traybot {

using LinkOpener = std::function<Result<std::unique_ptr<RobotLink>>(std::string_view address)>;

// Runs a check or a pairing apart from the event thread.
class TaskRunner {
public:
    virtual ~TaskRunner() = default;
    virtual void run(std::function<void()> task) = 0;
    // Returns once every task it started has ended.
    virtual void waitAll() = 0;
};

struct DiscoveryPorts {
    usb::UsbTopology& topology;
    LinkOpener openLink;
    TrayOps& trays;
    Clock& clock;
    const UnitStore& store;
    StatusGrid& grid;
    std::function<void(std::string_view)> log;  // the daily log
    TaskRunner& tasks;
};

}  // namespace lodestack::traybot
