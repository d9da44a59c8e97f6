/*
 * Prints the devices a job can use as one "device" event each: autoloaders from the status folder
 * first, then recorder drives, or a notice when neither is found. When this call started traybot,
 * it first waits up to five seconds, polling every 100 ms, for a status file to appear, since a
 * freshly started traybot publishes only after finding its units. It returns kExitDone even when
 * nothing is found.
 */
#include "console/devices_command.h"

#include <QJsonObject>
#include <thread>

#include "app/devices/device_scan.h"

namespace lodestack::console {

namespace {
constexpr auto kDiscoveryWait = std::chrono::seconds(5);
}  // namespace

int runDevices(ConsoleContext& context) {
    const DeviceLookup lookup = context.deviceLookup();
    if (lookup.ensureTraybot()) {
        // A traybot started now publishes its autoloaders once it has found them.
        const auto deadline = std::chrono::steady_clock::now() + kDiscoveryWait;
        // The wait ends as soon as any status file exists, not once every autoloader has
        // published.
        while (corvath::readStatusFiles(lookup.statusFolder).empty() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const corvath::DeviceScan scan = corvath::scanDevices(lookup.statusFolder, context.drives, {});
    for (const auto& autoloader : scan.autoloaders) {
        // This is the id --device accepts; e.g. robot id R1 gives "autoloader:R1".
        const std::string id = std::string(kAutoloaderPrefix) + autoloader.robotId;
        context.output.event("device",
                             {{"id", QString::fromStdString(id)},
                              {"kind", "autoloader"},
                              {"name", QString::fromStdString(autoloader.model)},
                              {"drive", QString::fromStdString(autoloader.drive)}},
                             id + "  " + autoloader.model + " (drive " + autoloader.drive + ")");
    }
    for (const auto& writer : scan.writers) {
        context.output.event("device",
                             {{"id", QString::fromStdString(writer.deviceId)},
                              {"kind", "drive"},
                              {"name", QString::fromStdString(writer.caption)}},
                             writer.deviceId + "  " + writer.caption);
    }
    if (scan.autoloaders.empty() && scan.writers.empty()) {
        context.output.notice("No autoloader and no recorder drive found");
    }
    return kExitDone;
}

}  // namespace lodestack::console
