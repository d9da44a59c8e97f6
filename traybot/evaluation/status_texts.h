/*
 * Every error state carries ready false and every warning carries true, as does READY itself.
 * readyAfter recovers that flag from a stored status text, so readiness can be derived again from
 * the text alone.
 */
#pragma once
// The states a unit is published in, each with whether the unit may move discs.

#include <array>
#include <optional>
#include <string_view>

namespace lodestack::traybot {

// text views a string literal, so a UnitState can be constexpr and be matched by content.
struct UnitState {
    std::string_view text;
    bool ready;
};

namespace states {
inline constexpr UnitState kReady{"READY", true};
inline constexpr UnitState kNoSlave{"ERROR 002: No slave unit found", false};
inline constexpr UnitState kNoPrinter{"ERROR 003: No printer found", false};
inline constexpr UnitState kManyPrinters{"ERROR 004: More than one printer connected", false};
inline constexpr UnitState kNoSlaveNoPrinter{"ERROR 005: No slave unit & printer found", false};
inline constexpr UnitState kNoSlaveManyPrinters{
    "ERROR 006: No slave unit found but more than one printer connected", false};
inline constexpr UnitState kDriveOffline{"ERROR 007: One RW drive offline", false};
inline constexpr UnitState kDriveFailure{"ERROR 008: One RW drive failure", false};
inline constexpr UnitState kOfflineAndFailure{
    "ERROR 009: One RW drive offline, and the other failure", false};
inline constexpr UnitState kBothOffline{"ERROR 010: Both RW drives offline", false};
inline constexpr UnitState kBothFailure{"ERROR 011: Both RW drives failure", false};
inline constexpr UnitState kWarnNoPrinter{"WARN: No printer found", true};
inline constexpr UnitState kWarnManyPrinters{"WARN: More than one printer connected", true};
inline constexpr UnitState kWarnDriveOffline{"WARN: One RW drive offline", true};
inline constexpr UnitState kWarnDriveFailure{"WARN: One RW drive failure", true};
}  // namespace states

// The size must equal the number of entries; a state left out of this list makes readyAfter return
// nothing for its text.
inline constexpr std::array<UnitState, 15> kUnitStates{
    states::kReady,
    states::kNoSlave,
    states::kNoPrinter,
    states::kManyPrinters,
    states::kNoSlaveNoPrinter,
    states::kNoSlaveManyPrinters,
    states::kDriveOffline,
    states::kDriveFailure,
    states::kOfflineAndFailure,
    states::kBothOffline,
    states::kBothFailure,
    states::kWarnNoPrinter,
    states::kWarnManyPrinters,
    states::kWarnDriveOffline,
    states::kWarnDriveFailure,
};

// Linear search by exact text. A text outside the table, such as "INITIAL" or "ERROR 001: Motor
// failure", yields nullopt, and the caller keeps its ready flag.
constexpr std::optional<bool> readyAfter(std::string_view text) {
    for (const UnitState& state : kUnitStates) {
        if (state.text == text) {
            return state.ready;
        }
    }
    return std::nullopt;
}

}  // namespace lodestack::traybot
