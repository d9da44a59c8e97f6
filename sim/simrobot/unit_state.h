#pragma once
// A simulated autoloader unit as it stands between command blocks: its build (product,
// drives, printer, chained units), its bins with their disc stacks, what the arm and
// the printer hold, the robot ID it keeps across restarts, and the faults switched on.
// It lives in <data folder>/SimRobots/<name>/unit.ini; written discs keep their data
// in discs/ beside it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/file_lock.h"
#include "platform/result.h"

namespace lodestack::simrobot {

struct SimDisc {
    int type = 2;  // disc type number of the recorder (2: DVD-R)
    bool blank = true;
    std::uint64_t capacity = 0;
    std::uint64_t used = 0;
    bool sessionClosed = false;
    std::string image;  // file name in discs/; empty for a blank disc
};

struct UnitFaults {
    bool motorError = false;     // every motion answers "AT+E01"
    bool fullBin = false;        // the output bin reports full ("AT+E02", "{E0002}")
    bool emptyInput = false;     // the input bin reads empty ("AT+S00")
    std::uint8_t trayStuck = 0;  // drive slot whose tray sensor keeps reading "out"; 0 none
    bool pickFails = false;      // picks leave the disc in the tray ("AT+S12")
    bool silent = false;         // the controller stops answering
    bool idWriteFails = false;   // a written robot ID does not read back
};

struct UnitState {
    std::uint16_t vendorId = 0x1723;
    std::uint16_t productId = 0;
    std::uint8_t drives = 0;
    bool printer = false;
    bool twin = false;                 // its status reply carries "PT30S"
    bool slave = false;                // chained behind a master
    std::vector<std::string> chained;  // units chained behind this one
    std::string description;
    std::string robotId;  // empty until one is written

    std::vector<SimDisc> input;
    std::vector<SimDisc> output;
    std::vector<SimDisc> reject;
    std::uint32_t outputCapacity = 50;
    std::uint32_t rejectCapacity = 50;
    std::optional<SimDisc> arm;
    std::optional<SimDisc> printerDisc;
    std::int64_t printingUntilMs = 0;  // wall clock, ms since the epoch
    std::uint8_t flipper = 0x02;

    std::string idWriteBuffer;  // digits of an ID write in progress
    int idBlocksPending = 0;

    UnitFaults faults;

    bool outputFull() const { return faults.fullBin || output.size() >= outputCapacity; }
    // Where the flipper sends a put-down: F 00 before a reject on a stand-alone unit,
    // F 02 on a slave.
    bool flipperToReject() const { return slave ? flipper == 0x02 : flipper == 0x00; }
};

std::filesystem::path unitsFolder();
std::filesystem::path unitFolder(const std::string& name);
std::filesystem::path discsFolder(const std::string& name);
std::filesystem::path linkSocket(const std::string& name);
// The virtual drive of a slot (1 or 2): "<unit>-d<slot>".
std::string driveName(const std::string& unit, int slot);
Result<void> checkUnitName(const std::string& name);

std::string formatUnitState(const UnitState& state);
Result<UnitState> parseUnitState(const std::string& text);

// Changes of one unit are serialised between the running simulator and the
// control commands; the lock goes with the descriptor. A lock that cannot be
// taken leaves the change unserialised; loading and saving report their own errors.
class UnitLock {
public:
    explicit UnitLock(const std::string& name);

private:
    Result<posix::FileLock> m_lock;
};

Result<UnitState> loadUnit(const std::string& name);
Result<void> saveUnit(const std::string& name, const UnitState& state);

}  // namespace lodestack::simrobot
