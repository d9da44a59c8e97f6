#pragma once
// Small questions the actions ask of a unit record, each answered under its lock.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/autoloader_models.h"
#include "traybot/units/autoloader.h"

namespace lodestack::traybot {

bool isSlave(const TDTXList& unit);
std::uint8_t kindOf(const TDTXList& unit);
std::string robotIdOf(const TDTXList& unit);
std::string statusTextOf(const TDTXList& unit);
void setStatusText(TDTXList& unit, std::string_view text);

// The units chained to this one that are attached as its slaves, in item order.
std::vector<std::shared_ptr<TDTXList>> slavesOf(const TDTXList& unit);

// Row `slot` of the product's tray sensor table, when the model has one.
std::optional<autoloader::TraySensorRow> traySensorRow(std::uint16_t productId, std::uint8_t slot);

// A present recorder drive whose slot plus `offset` is `number`.
std::optional<TItemList> findDrive(const TDTXList& unit, unsigned number, unsigned offset);
// The first present drive in a numbered slot.
std::optional<TItemList> firstSlottedDrive(const TDTXList& unit);
std::optional<TItemList> findPrinter(const TDTXList& unit, unsigned slot);
bool printerFault(const TDTXList& unit, unsigned slot);
void setPrinterFault(TDTXList& unit, unsigned slot, bool fault);
void clearPrinterFaults(TDTXList& unit);

}  // namespace lodestack::traybot
