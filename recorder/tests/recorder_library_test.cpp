/*
 * Tests how recorder device names are told from other device names, the log that a RecorderLibrary
 * run writes, and how disc type and capacity pairs map to disc classes.
 */
#include "recorder/recorder.h"

#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/media/disc_types.h"
#include "platform/virtual/virtual_drive.h"

namespace lodestack::recorder {
namespace {

TEST(RecorderLibrary, TellsRecordersFromOtherDevices) {
    // The virtual drive named cd is created first, so sim:cd names a device while sim:missing, a
    // plain path, a drive letter and the empty string do not.
    ASSERT_TRUE(simdev::VirtualDrive::create("cd", "", ""));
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
        ASSERT_TRUE(simdev::VirtualDrive::create("cd", "", ""));
        auto recorder = library.open("sim:cd", {});
        ASSERT_TRUE(recorder);
        EXPECT_EQ((*recorder)->discType(), media::kDiscTypeEmpty);
        // A failed open must also leave its own line in the log, which is checked below.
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
    media::DiscClass expected;
};

TEST(DiscTypes, ClassFollowsTypeAndBdCapacity) {
    // In these cases capacity decides the class only for types 18 and 19: 25025314816 bytes is
    // still Bd, while one byte more gives BdDl; types 14, 21, -1 and 99 all give None.
    const ClassCase cases[] = {
        {2, 0, media::DiscClass::Cd},
        {13, 0, media::DiscClass::Dvd},
        {15, 0, media::DiscClass::DvdDl},
        {16, 0, media::DiscClass::DvdDl},
        {18, 25025314816, media::DiscClass::Bd},
        {18, 25025314817, media::DiscClass::BdDl},
        {19, 50050629632, media::DiscClass::BdDl},
        {18, 100103356416, media::DiscClass::BdXl},
        {14, 0, media::DiscClass::None},
        {21, 0, media::DiscClass::None},
        {-1, 0, media::DiscClass::None},
        {99, 0, media::DiscClass::None},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(media::discClassOf(c.type, c.capacity), c.expected)
            << c.type << " " << c.capacity;
    }
}

}  // namespace
}  // namespace lodestack::recorder
