/*
 * Tests the speed helpers without running the program. chooseSpeed turns a speed text into one of
 * the offered speeds, using the class's unit per X. speedTableFor gives each disc class its unit
 * and candidate speeds. probeSpeeds asks a recorder opened on a virtual drive which candidates it
 * settles on.
 */
#include "tools/kilnwrite/speed_choice.h"

#include <gtest/gtest.h>

#include "platform/virtual/virtual_drive.h"

namespace lodestack::kilnwrite {
namespace {

struct ChoiceCase {
    const char* text;
    std::vector<std::uint32_t> speeds;
    std::uint32_t unit;
    std::uint32_t expected;
};

class SpeedChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(SpeedChoiceTest, PicksTheSpeedTheTextAsksFor) {
    EXPECT_EQ(chooseSpeed(GetParam().text, GetParam().speeds, GetParam().unit),
              GetParam().expected);
}

// N times the unit is wanted, with 10 of slack, and the highest speed not above that wins. The
// slowest speed wins when none qualifies, and the fastest for max, 0X, a bare X or a request above
// all speeds. For example, 7.9 × 1385 = 10941.5 gets 5540, since 11080 − 10 is more.
INSTANTIATE_TEST_SUITE_P(
    Texts, SpeedChoiceTest,
    ::testing::Values(ChoiceCase{"4X", {706, 1400, 2800}, 176, 706},  // 706 - 10 <= 704
                      ChoiceCase{"24", {706, 1400, 2800}, 176, 2800},
                      ChoiceCase{"max", {706, 1400, 2800}, 176, 2800},
                      ChoiceCase{"0X", {706, 1400, 2800}, 176, 2800},
                      ChoiceCase{"X", {706, 1400, 2800}, 176, 2800},
                      ChoiceCase{"1x", {706, 1400, 2800}, 176, 706},
                      ChoiceCase{"8X", {2770, 5540, 11080, 22160}, 1385, 11080},
                      ChoiceCase{"7.9X", {2770, 5540, 11080, 22160}, 1385, 5540},
                      ChoiceCase{"2.4x", {4495, 8991, 17980}, 4495, 8991},  // 10788 wanted
                      ChoiceCase{"100X", {4495, 8991}, 4495, 8991}));

TEST(SpeedTables, FollowTheDiscClass) {
    using media::DiscClass;
    EXPECT_EQ(speedTableFor(DiscClass::Cd).unit, 176u);
    EXPECT_EQ(speedTableFor(DiscClass::DvdDl).unit, 1385u);
    EXPECT_EQ(speedTableFor(DiscClass::BdXl).unit, 4495u);
    EXPECT_EQ(speedTableFor(DiscClass::Cd).candidates.size(), 18u);
    // The DVD list ends at 33240, which is 24 × 1385.
    EXPECT_EQ(speedTableFor(DiscClass::Dvd).candidates.back(), 33240u);
}

TEST(SpeedProbe, KeepsEachSpeedTheDriveSettlesOnOnceInOrder) {
    auto drive = simdev::VirtualDrive::create("cd", "", "");
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->insertBlank(2, std::nullopt));
    auto state = *drive->load();
    state.speeds = {706, 1400, 2800};
    ASSERT_TRUE(drive->save(state));
    recorder::RecorderLibrary library;
    auto recorder = library.open("sim:cd", {});
    ASSERT_TRUE(recorder);
    EXPECT_EQ(probeSpeeds(**recorder, speedTableFor(media::DiscClass::Cd)),
              (std::vector<std::uint32_t>{706, 1400, 2800}));
    ASSERT_TRUE(drive->openTray());
    // With the tray open, no speed is kept and the result is empty.
    EXPECT_TRUE(probeSpeeds(**recorder, speedTableFor(media::DiscClass::Cd)).empty());
}

}  // namespace
}  // namespace lodestack::kilnwrite
