#pragma once
// What each autoloader product holds, by USB product ID: the one table both the
// autoloader tool and the robot simulator read.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lodestack::autoloader {

struct TraySensorRow {
    std::uint8_t traySensor;
    char trayOut;
    char trayIn;
    std::uint8_t discSensor;
    char disc;
    char empty;
    std::uint8_t pickSensor;
    char picked;
};

inline constexpr std::array<TraySensorRow, 1> kTraySensorsT1{{{9, '1', '0', 7, '1', '0', 8, '1'}}};
inline constexpr std::array<TraySensorRow, 2> kTraySensorsT2{{
    {10, '1', '0', 8, '0', '1', 8, '1'},
    {14, '1', '0', 11, '0', '1', 11, '1'},
}};

// The products the code names; every other fact of a product is a column of its row.
inline constexpr std::uint16_t kPrinterUnitProduct = 0x0935;    // heads a chain, prints
inline constexpr std::uint16_t kTwinDriveProduct = 0x0903;      // chains to a printer unit
inline constexpr std::uint16_t kSeparateDriveProduct = 0x0945;  // its drive is paired later

// What the code asks of a product beyond its bins and drives.
enum ModelFeature : unsigned {
    kNoFeature = 0,
    kRejectFlipper = 1u << 0,       // the reject bin sits behind a flipper
    kTwoDrivePick = 1u << 1,        // picks from drive 1 or 2; loads drive 1 into drive 2
    kSecondDriveRejects = 1u << 2,  // drive 2 may drop straight into the reject bin
    kWarnsOnOneDrive = 1u << 3,     // works on with one drive, so a lost drive only warns
    kSingleDriveSlave = 1u << 4,    // as a slave, its one drive empties into the reject bin
};

struct ModelRow {
    std::uint16_t productId;
    std::uint8_t inBins;
    std::uint8_t okBins;
    std::uint8_t ngBins;
    std::uint8_t drives;
    std::uint8_t printers;
    std::uint8_t inputSensor;
    char inputEmpty;
    std::uint8_t traySensorRows;
    const TraySensorRow* traySensors;  // traySensorRows rows, or none
    unsigned features;                 // ModelFeature bits
};

inline constexpr unsigned kTwinDriveFeatures =
    kRejectFlipper | kSecondDriveRejects | kWarnsOnOneDrive;

inline constexpr std::array<ModelRow, 12> kModelTable{{
    {kPrinterUnitProduct, 1, 1, 0, 0, 1, 5, '0', 0, nullptr, kNoFeature},
    {0x0923, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data(), kSingleDriveSlave},
    {kSeparateDriveProduct, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data(), kSingleDriveSlave},
    {0x0943, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data(), kNoFeature},
    {0x0942, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data(), kNoFeature},
    {0x0924, 1, 1, 0, 1, 0, 5, '0', 0, nullptr, kNoFeature},
    {0x0926, 1, 1, 0, 1, 0, 5, '0', 0, nullptr, kNoFeature},
    {0x0904, 1, 1, 0, 1, 0, 5, '0', 0, nullptr, kNoFeature},
    {kTwinDriveProduct, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data(), kTwinDriveFeatures},
    {0x0910, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data(), kTwinDriveFeatures},
    {0x0907, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data(), kRejectFlipper | kTwoDrivePick},
    {0x0912, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data(), kRejectFlipper | kTwoDrivePick},
}};

// Model names of the kinds 3 to 7 (units built around product 0x0935); the other
// kinds show the device description.
inline constexpr std::uint8_t kFirstNamedKind = 3;
inline constexpr std::array<std::string_view, 5> kNamedKindModels{
    "Carrow Twin R1A", "Carrow R1", "Carrow Twin R1B", "Carrow Twin R1C", "Carrow Twin R1D",
};

constexpr std::optional<ModelRow> findModel(std::uint16_t productId) {
    for (const ModelRow& row : kModelTable) {
        if (row.productId == productId) {
            return row;
        }
    }
    return std::nullopt;
}

constexpr bool hasFeature(std::uint16_t productId, ModelFeature feature) {
    const auto row = findModel(productId);
    return row && (row->features & feature) != 0;
}

}  // namespace lodestack::autoloader
