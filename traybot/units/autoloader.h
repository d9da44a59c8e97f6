#pragma once
// The autoloader record and its device items. Discovery fills and changes them on
// its own thread; commands and workers read them, so the parts that change after
// creation sit behind the record's lock and are read as a snapshot.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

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

inline constexpr std::uint8_t kKindSlave = 2;

struct TItemList {
    std::uint8_t port = 0;
    char type = 0;
    std::string driveLetter;  // a recorder drive's device id; empty otherwise
    std::uint8_t position = kPositionNotProbed;
    bool fault = false;
    bool present = false;
    std::shared_ptr<TDTXList> linkedUnit;  // chained unit: the record behind that hub
    std::string name;
    std::string model;

    bool inNumberedSlot() const { return position >= 1 && position <= kLastSlot; }
};

struct TDTXList {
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

    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::atomic<bool> busy = false;
    std::atomic<bool> identified = false;

    mutable std::mutex lock;  // guards every field below
    std::uint8_t kind = 0;
    std::uint8_t inBins = 0;
    std::uint8_t okBins = 0;
    std::uint8_t ngBins = 0;
    std::uint8_t writerCount = 0;
    std::uint8_t printerCount = 0;
    std::string robotId;  // 14 digits once identified
    std::string hubPath;
    std::string deviceDesc;
    std::string application;
    std::string statusText = "INITIAL";
    std::vector<TItemList> items;
    std::vector<std::string> statusLines;  // the whole status file, saved as a whole
};

}  // namespace lodestack::traybot
