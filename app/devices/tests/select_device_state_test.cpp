// The selection window's rules without widgets: which radio is selected, which
// buttons are enabled and which device is chosen as the lists change.
#include <gtest/gtest.h>

#include "app/devices/select_device_state.h"

namespace lodestack::corvath {
namespace {

// The helpers build records in the shape refresh receives them. refresh itself marks a record as
// listed, as PlainDriveAloneIsSelectedWithoutInitialise checks.
DeviceRecord autoloader(const std::string& robotId, const std::string& model,
                        const std::string& drive) {
    return std::make_shared<TDeviceInfo>(
        TDeviceInfo{true, true, false, false, robotId, model, drive});
}

DeviceRecord drive(const std::string& id, const std::string& caption) {
    return std::make_shared<TDeviceInfo>(TDeviceInfo{false, true, false, false, "", caption, id});
}

// The defaulted == compares all five flags, and operator<< prints them when an expectation fails.
struct Buttons {
    bool autoloaderChecked, driveChecked, tray, initial, ok;
    bool operator==(const Buttons&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Buttons& b) {
    return out << "autoloader " << b.autoloaderChecked << " drive " << b.driveChecked << " tray "
               << b.tray << " initial " << b.initial << " ok " << b.ok;
}

Buttons buttonsOf(const SelectDeviceState& state) {
    return {state.autoloaderRadio().checked, state.driveRadio().checked, state.trayButtonsEnabled(),
            state.initialEnabled(), state.okEnabled()};
}

class SelectDeviceRules : public ::testing::Test {
protected:
    DeviceList devices;
    SelectDeviceState state;
};

TEST_F(SelectDeviceRules, NothingListedOffersNothing) {
    state.refresh(devices);
    EXPECT_EQ(buttonsOf(state), (Buttons{false, false, false, false, false}));
    EXPECT_FALSE(state.autoloaderRadio().enabled);
    EXPECT_FALSE(state.driveRadio().enabled);
    EXPECT_EQ(state.chosenDevice(), nullptr);
}

// The drive is appended before the autoloader, yet the autoloader radio is chosen, and both lists
// still select their first entry.
TEST_F(SelectDeviceRules, AutoloaderIsSelectedWhenNothingWasSelected) {
    const auto unit = autoloader("20240131235959", "Carrow DiscTower", "sim:unit-d1");
    devices.append(drive("sim:desk", "Desk Writer"));
    devices.append(unit);
    state.refresh(devices);

    EXPECT_EQ(buttonsOf(state), (Buttons{true, false, true, true, true}));
    EXPECT_EQ(state.chosenDevice(), unit);
    EXPECT_EQ(state.drives().selected, 0) << "the drive list selects its first entry too";
}

TEST_F(SelectDeviceRules, PlainDriveAloneIsSelectedWithoutInitialise) {
    const auto desk = drive("sim:desk", "Desk Writer");
    devices.append(desk);
    state.refresh(devices);

    EXPECT_EQ(buttonsOf(state), (Buttons{false, true, true, false, true}));
    EXPECT_EQ(state.chosenDevice(), desk);
    EXPECT_TRUE(desk->listed);
}

TEST_F(SelectDeviceRules, OperatorsDriveChoiceSurvivesANewAutoloader) {
    const auto desk = drive("sim:desk", "Desk Writer");
    devices.append(desk);
    devices.append(autoloader("20240131235959", "Carrow DiscTower", "sim:unit-d1"));
    state.refresh(devices);
    // Once the operator picks the drive radio, a later autoloader appearing does not take the
    // choice back.
    state.selectDriveRadio();
    ASSERT_EQ(state.chosenDevice(), desk);

    devices.append(autoloader("20240202020202", "Carrow Second", "sim:two-d1"));
    state.refresh(devices);

    EXPECT_EQ(state.chosenDevice(), desk);
    EXPECT_EQ(buttonsOf(state), (Buttons{false, true, true, false, true}));
}

TEST_F(SelectDeviceRules, LastAutoloaderGoneFallsBackToTheDrive) {
    const auto unit = autoloader("20240131235959", "Carrow DiscTower", "sim:unit-d1");
    const auto desk = drive("sim:desk", "Desk Writer");
    devices.append(unit);
    devices.append(desk);
    state.refresh(devices);
    ASSERT_EQ(state.chosenDevice(), unit);

    // Clearing seen makes the next refresh drop the unit and clear its listed flag. With no
    // autoloader left, the selection falls back to the drive radio.
    unit->seen = false;
    state.refresh(devices);

    EXPECT_TRUE(state.autoloaders().entries.empty());
    EXPECT_FALSE(state.autoloaderRadio().enabled);
    EXPECT_FALSE(unit->listed);
    EXPECT_EQ(buttonsOf(state), (Buttons{false, true, true, false, true}));
    EXPECT_EQ(state.chosenDevice(), desk);
}

TEST_F(SelectDeviceRules, RemovingAnEntryKeepsTheSelectionOnTheSameDevice) {
    const auto a = drive("sim:a", "Writer A");
    const auto b = drive("sim:b", "Writer B");
    const auto c = drive("sim:c", "Writer C");
    for (const auto& record : {a, b, c}) {
        devices.append(record);
    }
    state.refresh(devices);
    // The selection follows the device, not the index. After a leaves, c sits at index 1 and is
    // still chosen; once c leaves too, the first entry, b, is taken.
    state.selectDriveEntry(2);

    a->seen = false;
    state.refresh(devices);
    EXPECT_EQ(state.chosenDevice(), c);

    c->seen = false;
    state.refresh(devices);
    EXPECT_EQ(state.chosenDevice(), b) << "the selected entry left: the first is taken";
}

}  // namespace
}  // namespace lodestack::corvath
