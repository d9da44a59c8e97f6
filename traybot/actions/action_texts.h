#pragma once
// The answers of the unit actions and the log lines of tray failures, written
// exactly as callers and operators expect them (spellings included).

#include <string_view>

namespace lodestack::traybot {

namespace results {
inline constexpr std::string_view kDone = "DONE";
inline constexpr std::string_view kBusy = "BUSY";
inline constexpr std::string_view kFull = "FULL";
inline constexpr std::string_view kPrinting = "PRINTING";
inline constexpr std::string_view kNoDisc = "NODISC";
inline constexpr std::string_view kTrayDisc = "TRAYDISC";
inline constexpr std::string_view kOffline = "offline";
inline constexpr std::string_view kError = "Error";
inline constexpr std::string_view kReady = "READY";
inline constexpr std::string_view kMotorFailure = "ERROR 001: Motor failure";
inline constexpr std::string_view kInvalidRule = "ERROR 036: Invaild rule";
inline constexpr std::string_view kInvalidCommand = "ERROR 037: Invaild command";
inline constexpr std::string_view kNotRegistered =
    "ERROR 038: Cannot send command to the non-registered autoloader";
inline constexpr std::string_view kRegisteredByOther =
    "ERROR 039: Cannot send command to the autoloader registered by another application";
inline constexpr std::string_view kInUse =
    "ERROR 040: This autoloader is in use by another application";
inline constexpr std::string_view kTrayOpenFailed = "ERROR 041: Failed to open RW drive tray";
inline constexpr std::string_view kTrayCloseFailed = "ERROR 042: Failed to close RW drive tray";
inline constexpr std::string_view kPickFailed =
    "ERROR 043: Failed to pick up the disc from RW drive tray";
inline constexpr std::string_view kPrintedDiscWaits =
    "ERROR 044: A printed disc in the printer caddy";
}  // namespace results

// "[%s] CDROM[%C] Tray out error" with the robot ID and the drive's device id.
inline constexpr std::string_view kTrayOutErrorLog = "[%s] CDROM[%s] Tray out error";
inline constexpr std::string_view kTrayInErrorLog = "[%s] CDROM[%s] Tray in error";

}  // namespace lodestack::traybot
