#pragma once
// The words of the command language and the answers to a command that cannot be
// read or checked, written exactly as callers expect them (spellings included).

#include <array>
#include <cstdint>
#include <string_view>

namespace lodestack::traybot {

enum class Option { Caller, Autoloader, Action, From, To, Command, Close, Status };

inline constexpr std::array<std::string_view, 8> kOptionNames{
    "--caller", "--autoloader", "--action", "--from", "--to", "--command", "--close", "--status",
};

// What a command asks for. The first fourteen are the --action words (the index
// into kActionNames); the rest mark the forms that imply their action.
enum class Action : std::uint8_t {
    Use,
    Release,
    Initial,
    Drop,
    Pickup,
    PutdownF,
    PutdownB,
    TrayIn,
    TrayOut,
    Load,
    LoadPrint,
    Unload,
    UnloadPrint,
    Reject,
    RawCommand,
    Status,
    Close,
    None = 255,
};

inline constexpr std::array<std::string_view, 14> kActionNames{
    "use",    "release", "initial", "drop",      "pickup", "putdownf",    "putdownb",
    "trayin", "trayout", "load",    "loadprint", "unload", "unloadprint", "reject",
};

// The places a disc is moved from or to: a bin, a drive or a printer, numbered
// after their word. Drive stands for a drive named by its letter or device until it
// is found among the unit's drives; Unknown for a word that names no place.
enum class Position : std::uint8_t { None, In, Tp, Cd, Pt, Ok, Ng, Drive, Unknown };

// Index = Position; the wire words, upper case.
inline constexpr std::array<std::string_view, 7> kPositionWords{"",   "IN", "TP", "CD",
                                                                "PT", "OK", "NG"};

constexpr std::string_view positionWord(Position position) {
    const auto index = static_cast<std::size_t>(position);
    return index < kPositionWords.size() ? kPositionWords[index] : std::string_view{};
}

namespace errors {
inline constexpr std::string_view kCommandRepeated = "ERROR 012: Command repeated: %s";
inline constexpr std::string_view kUnknownCommand = "ERROR 013: Unknown command: %s";
inline constexpr std::string_view kUnknownAction = "ERROR 014: --unknown action argument: %s";
inline constexpr std::string_view kFromSyntax = "ERROR 015: --from argument %s syntax";
inline constexpr std::string_view kFromRange = "ERROR 016: --form %s position";
inline constexpr std::string_view kFromUnit = "ERROR 017: --form %s%d position";
inline constexpr std::string_view kFromNotNumber =
    "ERROR 018: --form %s position should form 0 to 9";
inline constexpr std::string_view kToSyntax = "ERROR 019: --to argument %s syntax";
inline constexpr std::string_view kToRange = "ERROR 020: --to %s position";
inline constexpr std::string_view kToUnit = "ERROR 021: --to %s%d position";
inline constexpr std::string_view kToNotNumber = "ERROR 022: --to %s position should form 0 to 9";
inline constexpr std::string_view kDriveSyntax = "ERROR 023: RW drive argument %s syntax";
inline constexpr std::string_view kDriveRange = "ERROR 024: RW drive %s position";
inline constexpr std::string_view kDriveUnit = "ERROR 025: RW drive %s%d position";
inline constexpr std::string_view kDriveNotNumber =
    "ERROR 026: RW drive %s position should form 0 to 9";
inline constexpr std::string_view kRawLength =
    "ERROR 027: --command argument %s length too short or too long";
inline constexpr std::string_view kRawPrefix = "ERROR 028: %s should be AT+";
inline constexpr std::string_view kRawDigits = "ERROR 029: %s should from 0 to 9";
inline constexpr std::string_view kSyntax = "ERROR 030: syntax";
inline constexpr std::string_view kNoCaller = "ERROR 031: Application(%s) not exist";
inline constexpr std::string_view kNoAutoloader = "ERROR 032: Autoloader(%s) not exist";
inline constexpr std::string_view kNoDrive = "ERROR 033: RW drive(%s) not exist";
inline constexpr std::string_view kSameDrive = "ERROR 034: %s the same as %s";
inline constexpr std::string_view kSamePosition = "ERROR 035: %s%d the same as %s%d";
inline constexpr std::string_view kInvalidRule = "ERROR 036: Invaild rule";
inline constexpr std::string_view kInvalidCommand = "ERROR 037: Invaild command";
}  // namespace errors

}  // namespace lodestack::traybot
