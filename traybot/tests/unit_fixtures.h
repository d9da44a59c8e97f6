/*
 * Builders for autoloader records in tests. drive, printer and chained each return a present item
 * of one type at a given position. makeUnit turns a UnitLayout into an identified, shared TDTXList
 * with its bin counts, printer count and items, and the one-argument form uses the default layout
 * with no items.
 */
#pragma once
// Small autoloader records for tests: a unit with its bins, drives, printers and
// chained units, as discovery would leave it.

#include <memory>
#include <string>
#include <vector>

#include "traybot/units/autoloader.h"

namespace lodestack::traybot::testing {

// The device ID goes into driveLetter; port stays 0, and name and model stay empty.
inline TItemList drive(std::uint8_t slot, std::string deviceId) {
    TItemList item;
    item.type = kItemDrive;
    item.position = slot;
    item.driveLetter = std::move(deviceId);
    item.present = true;
    return item;
}

inline TItemList printer(std::uint8_t slot) {
    TItemList item;
    item.type = kItemPrinter;
    item.position = slot;
    item.present = true;
    return item;
}

// The linked record is shared, so a test can hold the same chained unit here and in a list.
inline TItemList chained(std::uint8_t position, std::shared_ptr<TDTXList> unit) {
    TItemList item;
    item.type = kItemChainedUnit;
    item.position = position;
    item.linkedUnit = std::move(unit);
    item.present = true;
    return item;
}

struct UnitLayout {
    std::string robotId;
    std::uint16_t productId = 0x0923;
    std::uint8_t kind = 0;
    std::uint8_t inBins = 1;
    std::uint8_t okBins = 1;
    std::uint8_t ngBins = 1;
    std::uint8_t printers = 0;
    std::vector<TItemList> items;
};

// Fields that autoloader.h puts behind the record's lock are written here without it, which holds
// only while no other thread can see the new record.
inline std::shared_ptr<TDTXList> makeUnit(UnitLayout layout) {
    auto unit = std::make_shared<TDTXList>();
    unit->productId = layout.productId;
    unit->identified = true;
    unit->robotId = std::move(layout.robotId);
    unit->kind = layout.kind;
    unit->inBins = layout.inBins;
    unit->okBins = layout.okBins;
    unit->ngBins = layout.ngBins;
    unit->printerCount = layout.printers;
    unit->items = std::move(layout.items);
    return unit;
}

// A single-drive unit without device items.
inline std::shared_ptr<TDTXList> makeUnit(std::string robotId) {
    return makeUnit(UnitLayout{std::move(robotId), 0x0923, 0, 1, 1, 1, 0, {}});
}

}  // namespace lodestack::traybot::testing
