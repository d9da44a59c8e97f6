/*
 * Checks the settings model without going through its widgets. One test covers how many nines the
 * largest serial start value has for a given number of digits. The other covers which signals
 * apply emits for each kind of change to the stored settings. It also checks the disc size in
 * bytes that a DVD capacity change reports.
 */
#include <QSignalSpy>

#include "app/settings/tests/settings_fixture.h"

namespace lodestack::corvath::settings_test {
namespace {

TEST(SerialDigits, LargestStartValueIsThatManyNines) {
    EXPECT_EQ(largestStartValue(1), 9);
    EXPECT_EQ(largestStartValue(2), 99);
    EXPECT_EQ(largestStartValue(8), 99999999);
}

// What Apply tells the other screens, for the change it makes. The disc type is
// DVD (index 1).
TEST_F(SettingsScreenTest, ApplyTellsTheOtherScreensWhatChanged) {
    // The CD capacity case raises no discSize signal because the current type is DVD. A BD speed
    // only asks for a recount. Turning splitting on raises none of the four signals.
    struct Case {
        const char* name;
        std::function<void(Settings&)> edit;
        bool capacities;
        bool discSize;
        bool speed;
        bool recount;
    };
    const std::vector<Case> cases{
        {"CD capacity", [](Settings& s) { s.burn.spaceMb[0] = 650; }, true, false, false, true},
        {"DVD capacity", [](Settings& s) { s.burn.spaceMb[1] = 4000; }, true, true, false, true},
        {"DVD speed", [](Settings& s) { s.burn.speed[1] = "8X"; }, false, false, true, true},
        {"BD speed", [](Settings& s) { s.burn.speed[3] = "4X"; }, false, false, false, true},
        {"splitting on", [](Settings& s) { s.burn.splitFunction = true; }, false, false, false,
         false},
    };
    for (const auto& c : cases) {
        // Reloads the file, which the previous case reset to defaults, so each case differs from
        // the stored values in exactly one field.
        m_model->load();
        QSignalSpy capacities(m_model.get(), &SettingsModel::capacitiesChanged);
        QSignalSpy discSize(m_model.get(), &SettingsModel::discSizeChanged);
        QSignalSpy speed(m_model.get(), &SettingsModel::currentSpeedChanged);
        QSignalSpy recount(m_model.get(), &SettingsModel::recountRequested);
        // A copy of the current settings. apply compares it with the stored ones to choose which
        // signals to send.
        Settings edited = m_model->current();
        c.edit(edited);
        ASSERT_TRUE(m_model->apply(edited).ok()) << c.name;
        EXPECT_EQ(capacities.count(), c.capacities ? 1 : 0) << c.name;
        EXPECT_EQ(discSize.count(), c.discSize ? 1 : 0) << c.name;
        EXPECT_EQ(speed.count(), c.speed ? 1 : 0) << c.name;
        EXPECT_EQ(recount.count(), c.recount ? 1 : 0) << c.name;
        // Put the file back for the next case.
        ASSERT_TRUE(m_settings.store(Settings{}).ok());
    }
    m_model->load();
    Settings edited = m_model->current();
    edited.burn.spaceMb[1] = 4000;
    QSignalSpy discSize(m_model.get(), &SettingsModel::discSizeChanged);
    ASSERT_TRUE(m_model->apply(edited).ok());
    // 4000 MB times 1048576 bytes per MB gives 4,194,304,000 bytes, both in the signal and in
    // discSizeBytes.
    EXPECT_EQ(discSize.takeFirst().at(0).toULongLong(), 4000ull * 1048576ull);
    EXPECT_EQ(m_model->discSizeBytes(), 4000ull * 1048576ull);
}

}  // namespace
}  // namespace lodestack::corvath::settings_test
