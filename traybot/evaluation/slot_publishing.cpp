/*
 * Publishes a unit's sorted slots. For a model with drives it writes each drive slot's letter,
 * model name and status. Otherwise it writes each printer slot's name and model, plus the first
 * printer's status. In both cases it then writes the writer and printer counts. Publishing a
 * drive's status can move a drive whose tray failed from its drive slot to its failed slot, so the
 * caller's Slots changes and later steps see the moved drive.
 */
#include <string>

#include "traybot/evaluation/evaluation_steps.h"

namespace lodestack::traybot {

namespace {

std::string numbered(std::string_view key, unsigned n) {
    // Appends n in decimal, e.g. ("Model", 2) gives "Model2".
    return std::string(key) + std::to_string(n);
}

// A drive in its slot is online until its tray failed a check: then it moves to the
// failed slot, where it stays until it is probed again.
std::string driveStatus(UnitFacts& unit, Slots& slots, unsigned n) {
    auto& drive = slots.drive[n - 1];
    auto& failed = slots.failed[n - 1];
    if (drive) {
        TItemList& item = unit.items[*drive];
        if (!item.fault) {
            return "ONLINE";
        }
        // Clearing the fault keeps a second call from moving the drive again. Moving the index out
        // of the drive slot makes the caller's Slots show a failed drive in this position.
        item.fault = false;
        item.position = kPositionTrayFailed;
        failed = std::exchange(drive, std::nullopt);
        return "Tray In Error";
    }
    if (failed) {
        // Any position other than kPositionTrayFailed in the failed slot, for example a drive that
        // sortDrive put there for its unprobed position, reports Tray Out Error.
        return unit.items[*failed].position == kPositionTrayFailed ? "Tray In Error"
                                                                   : "Tray Out Error";
    }
    return "OFFLINE";
}

void publishDrives(Publisher& publisher, Slots& slots, unsigned count) {
    UnitFacts& unit = publisher.unit();
    for (unsigned n = 1; n <= count; ++n) {
        // Falls back to the failed slot so a drive moved there still shows its letter and name.
        // This reference is read before driveStatus empties the drive slot, so the letter and
        // model lines must stay ahead of the status line.
        const auto& shown = slots.drive[n - 1] ? slots.drive[n - 1] : slots.failed[n - 1];
        const TItemList* item = shown ? &unit.items[*shown] : nullptr;
        // Only drive and failed slots 1 and 2 exist, so count must not exceed 2; an empty slot
        // publishes empty values.
        publisher.both("Writer", numbered("No", n), item ? item->driveLetter : "", "Writer");
        publisher.both("Writer", numbered("Model", n), item ? item->name : "", "Writer");
        publisher.file("Writer", "No" + std::to_string(n) + "_Status", driveStatus(unit, slots, n));
    }
}

void publishPrinters(Publisher& publisher, const Slots& slots) {
    UnitFacts& unit = publisher.unit();
    for (unsigned n = 1; n <= slots.printer.size(); ++n) {
        const auto& slot = slots.printer[n - 1];
        const TItemList* item = slot ? &unit.items[*slot] : nullptr;
        publisher.both("Printer", numbered("Name", n), item ? item->name : "", "Printer");
        publisher.both("Printer", numbered("Model", n), item ? item->model : "", "Printer");
    }
    // READY only when the first printer slot holds a printer. sortPrinter empties the last slot
    // when more printers than slots appear, so with one slot and two printers this is OFFLINE.
    publisher.file("Printer", "PRN_Status",
                   !slots.printer.empty() && slots.printer[0] ? "READY" : "OFFLINE");
}

}  // namespace

void publishSlots(Publisher& publisher, Slots& slots, const autoloader::ModelRow& model) {
    // A model with drives publishes only its drives, even if it also lists printers.
    if (model.drives > 0) {
        publishDrives(publisher, slots, model.drives);
    } else if (model.printers > 0) {
        publishPrinters(publisher, slots);
    }
    publisher.number("Writer", slots.writers);
    publisher.number("Printer", slots.printers);
}

}  // namespace lodestack::traybot
