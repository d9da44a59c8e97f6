/*
 * Reads and changes single facts of a unit record, holding the unit's lock only for that access.
 * Lookups return copies of items, so no reference into the list outlives the lock. slavesOf
 * gathers chained units under this unit's lock, then checks each one under that unit's own lock,
 * so two locks are never held at once.
 */
#include "traybot/actions/unit_facts.h"

#include <mutex>

namespace lodestack::traybot {

namespace {

// A printer counts only when it is present and sits in exactly the given slot.
bool isPrinterIn(const TItemList& item, unsigned slot) {
    return item.type == kItemPrinter && item.present && item.position == slot;
}

}  // namespace

bool isSlave(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    return unit.kind == kKindSlave;
}

std::uint8_t kindOf(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    return unit.kind;
}

std::string robotIdOf(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    return unit.robotId;
}

std::string statusTextOf(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    return unit.statusText;
}

void setStatusText(TDTXList& unit, std::string_view text) {
    std::lock_guard guard(unit.lock);
    unit.statusText = text;
}

std::vector<std::shared_ptr<TDTXList>> slavesOf(const TDTXList& unit) {
    std::vector<std::shared_ptr<TDTXList>> chained;
    {
        std::lock_guard guard(unit.lock);
        for (const TItemList& item : unit.items) {
            if (item.type == kItemChainedUnit && item.linkedUnit) {
                chained.push_back(item.linkedUnit);
            }
        }
    }
    std::erase_if(chained, [](const auto& other) { return !isSlave(*other); });
    return chained;
}

std::optional<autoloader::TraySensorRow> traySensorRow(std::uint16_t productId, std::uint8_t slot) {
    const auto model = autoloader::findModel(productId);
    // Slots are 1-based: slot 0 or a slot past the model's row count gives nothing, and slot 1
    // reads row 0.
    if (!model || slot < 1 || slot > model->traySensorRows) {
        return std::nullopt;
    }
    return model->traySensors[slot - 1];
}

// The match is position plus offset equal to number. For example, number 2 with offset 1 finds the
// present drive in slot 1.
std::optional<TItemList> findDrive(const TDTXList& unit, unsigned number, unsigned offset) {
    std::lock_guard guard(unit.lock);
    for (const TItemList& item : unit.items) {
        if (item.type == kItemDrive && item.present && item.inNumberedSlot() &&
            item.position + offset == number) {
            return item;
        }
    }
    return std::nullopt;
}

std::optional<TItemList> firstSlottedDrive(const TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    for (const TItemList& item : unit.items) {
        if (item.type == kItemDrive && item.present && item.inNumberedSlot()) {
            return item;
        }
    }
    return std::nullopt;
}

std::optional<TItemList> findPrinter(const TDTXList& unit, unsigned slot) {
    std::lock_guard guard(unit.lock);
    for (const TItemList& item : unit.items) {
        if (isPrinterIn(item, slot)) {
            return item;
        }
    }
    return std::nullopt;
}

// A printer that is absent from the slot counts as no fault.
bool printerFault(const TDTXList& unit, unsigned slot) {
    const auto printer = findPrinter(unit, slot);
    return printer && printer->fault;
}

// Every matching printer item in the slot is changed, not only the first.
void setPrinterFault(TDTXList& unit, unsigned slot, bool fault) {
    std::lock_guard guard(unit.lock);
    for (TItemList& item : unit.items) {
        if (isPrinterIn(item, slot)) {
            item.fault = fault;
        }
    }
}

// Clears the fault on every printer item, whatever its slot or presence.
void clearPrinterFaults(TDTXList& unit) {
    std::lock_guard guard(unit.lock);
    for (TItemList& item : unit.items) {
        if (item.type == kItemPrinter) {
            item.fault = false;
        }
    }
}

}  // namespace lodestack::traybot
