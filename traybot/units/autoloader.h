#pragma once
// The autoloader record and its device items. Discovery fills and changes them on
// its own thread; commands and workers read them, so the parts that change after
// creation sit behind the record's lock and are read as a snapshot. The flags that
// threads set while they talk to the robot are atomics.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "traybot/robot/robot_channel.h"

namespace lodestack::traybot {

struct TDTXList;

// Slot numbers of a device item beyond the real slots 1 to 250.
inline constexpr std::uint8_t kLastSlot = 250;
inline constexpr std::uint8_t kPositionNotProbed = 251;
inline constexpr std::uint8_t kPositionNotInUnit = 252;
inline constexpr std::uint8_t kPositionTrayFailed = 253;
inline constexpr std::uint8_t kPositionNoSlot = 255;

inline constexpr char kItemDrive = 'C';
inline constexpr char kItemPrinter = 'P';
inline constexpr char kItemChainedUnit = 'H';

inline constexpr std::uint8_t kKindStandAlone = 0;
inline constexpr std::uint8_t kKindSlave = 2;
inline constexpr std::uint8_t kKindTwinPrinter = 3;
inline constexpr std::uint8_t kKindMaster = 4;

// Evaluations a new unit waits before its configuration is taken as final.
inline constexpr std::uint8_t kSettleEvaluations = 90;

struct TItemList {
    std::uint8_t port = 0;    // hub port number, 1 to the hub's port count
    char type = 0;            // kItemDrive, kItemPrinter or kItemChainedUnit
    std::string driveLetter;  // a drive's device id ("/dev/srN", "sim:<name>"); empty otherwise
    std::uint8_t position = kPositionNotProbed;  // slot 1..250, or one of the kPosition values
    bool fault = false;    // drive: tray did not close after a check; printer: a printed disc waits
    bool present = false;  // found in the latest scan
    std::shared_ptr<TDTXList> linkedUnit;  // chained unit: the record behind that hub, or none
    std::string name;   // drive: friendly name; printer: its name; chained unit: the hub's path
    std::string model;  // stand-alone drive: its key "<hub path>&<port>"; printer: description

    bool inNumberedSlot() const { return position >= 1 && position <= kLastSlot; }
};

// The record answers for the replies of its own robot (ReplyEffects): exchanges are
// logged under its robot ID once identified and set its full and motor error flags.
struct TDTXList final : ReplyEffects {
    // What a command may read of a unit at one moment.
    struct Snapshot {
        std::uint8_t kind = 0;
        std::uint8_t inBins = 0;
        std::uint8_t okBins = 0;
        std::uint8_t ngBins = 0;
        std::uint8_t writerCount = 0;
        std::uint8_t printerCount = 0;
        std::string robotId;
        std::string deviceDesc;
        std::string application;
        std::string statusText;
        std::vector<TItemList> items;
    };

    Snapshot snapshot() const {
        std::lock_guard guard(lock);
        return Snapshot{kind,    inBins,     okBins,      ngBins,     writerCount, printerCount,
                        robotId, deviceDesc, application, statusText, items};
    }

    // ReplyEffects, called by `channel` during exchanges (never under `lock`).
    std::optional<std::string> identifiedRobotId() const override;
    void logLine(std::string_view line) override;
    void setFull() override { full = true; }
    void setMotorError() override {
        motorError = true;
        ready = false;
    }

    // Set once when the record is created, before anyone else sees it.
    std::uint16_t vendorId = 0;                      // from the controller's USB device descriptor
    std::uint16_t productId = 0;                     // from the controller's USB device descriptor
    std::unique_ptr<RobotChannel> channel;           // the controller's command and reply pipes
    std::function<void(std::string_view)> writeLog;  // the daily log, for exchange lines

    std::atomic<bool> present = false;     // found in the latest scan
    std::atomic<bool> busy = false;        // a worker or a release/use runs on the unit
    std::atomic<bool> checking = false;    // identification, position check or pairing runs
    std::atomic<bool> full = false;        // the robot reported a full or empty bin
    std::atomic<bool> motorError = false;  // the robot reported an error other than E02/E03
    std::atomic<bool> ready = false;       // the unit may move discs
    // The robot ID is known and the unit published (status file, registry, row); a
    // unit whose identification failed stays unpublished, evaluation included.
    std::atomic<bool> identified = false;

    mutable std::mutex lock;                        // guards every field below
    std::uint8_t kind = kKindStandAlone;            // model kind 0 to 7
    std::uint8_t settleCount = kSettleEvaluations;  // evaluations left before final
    std::uint8_t inBins = 0;                        // bins usable as IN positions
    std::uint8_t okBins = 0;                        // bins usable as OK (good disc) positions
    std::uint8_t ngBins = 0;                        // bins usable as NG (reject) positions
    std::uint8_t writerCount = 0;                   // drives counted by the last evaluation
    std::uint8_t printerCount = 0;                  // printers counted by the last evaluation
    std::uint8_t callerMissCount = 0;               // caller watch counter of the holder
    bool regKeyOpen = false;             // the unit's registry subkey (named by robotId) is open
    std::string robotId;                 // 14 digits once identified; empty before
    std::string hubPath;                 // path of the unit's USB hub; identifies it between scans
    std::string deviceDesc;              // the controller's device description
    std::string application;             // the caller that holds the unit ("use"), or empty
    std::string statusText = "INITIAL";  // current status text
    std::vector<TItemList> items;        // drives, printers and chained units on the unit's hub
    std::vector<std::string> statusLines;  // the whole status file, saved as a whole
};

}  // namespace lodestack::traybot
