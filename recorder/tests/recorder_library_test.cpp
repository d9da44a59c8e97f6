#include "recorder/recorder.h"

#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "recorder/disc_types.h"
#include "recorder/sim/virtual_drive.h"

namespace lodestack::recorder {
namespace {

TEST(RecorderLibrary, TellsRecordersFromOtherDevices) {
    ASSERT_TRUE(sim::VirtualDrive::create("cd", "", ""));
    EXPECT_TRUE(isRecorderDevice("sim:cd"));
    EXPECT_FALSE(isRecorderDevice("sim:missing"));
    EXPECT_FALSE(isRecorderDevice("/dev/null"));
    EXPECT_FALSE(isRecorderDevice("E:"));
    EXPECT_FALSE(isRecorderDevice(""));
}

TEST(RecorderLibrary, LogsTheRunIntoItsLogFile) {
    const auto logFile = fs::dataFolder() / "Log" / "StarBurn.txt";
    {
        RecorderLibrary library;
        ASSERT_TRUE(library.start(logFile));
        ASSERT_TRUE(sim::VirtualDrive::create("cd", "", ""));
        auto recorder = library.open("sim:cd", {});
        ASSERT_TRUE(recorder);
        EXPECT_EQ((*recorder)->discType(), kDiscTypeEmpty);
        EXPECT_FALSE(library.open("sim:none", {}));
    }
    const std::string log = fs::readFileBytes(logFile).value();
    for (const char* expected :
         {"started", "open sim:cd: ok", "disc type: 14", "open sim:none: failed", "shut down"}) {
        EXPECT_NE(log.find(expected), std::string::npos) << expected << "\n" << log;
    }
}

struct ClassCase {
    int type;
    std::uint64_t capacity;
    DiscClass expected;
};

TEST(DiscTypes, ClassFollowsTypeAndBdCapacity) {
    const ClassCase cases[] = {
        {2, 0, DiscClass::Cd},
        {13, 0, DiscClass::Dvd},
        {15, 0, DiscClass::DvdDl},
        {16, 0, DiscClass::DvdDl},
        {18, 25025314816, DiscClass::Bd},
        {18, 25025314817, DiscClass::BdDl},
        {19, 50050629632, DiscClass::BdDl},
        {18, 100103356416, DiscClass::BdXl},
        {14, 0, DiscClass::None},
        {21, 0, DiscClass::None},
        {-1, 0, DiscClass::None},
        {99, 0, DiscClass::None},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(discClassOf(c.type, c.capacity), c.expected) << c.type << " " << c.capacity;
    }
}

}  // namespace
}  // namespace lodestack::recorder
