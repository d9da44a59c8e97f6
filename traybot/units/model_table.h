/*
 * A fixed table of autoloader products keyed by USB product ID, giving bin, drive and printer
 * counts, the input sensor and, for some products, rows of tray sensors; findModel looks a product
 * up.
 */
#pragma once
// What each autoloader product holds, by USB product ID.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lodestack::traybot {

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

// Products with one tray row share kTraySensorsT1 and those with two share kTraySensorsT2; the
// table points into these static arrays, so its pointers stay valid for the program's whole life.
inline constexpr std::array<TraySensorRow, 1> kTraySensorsT1{{{9, '1', '0', 7, '1', '0', 8, '1'}}};
inline constexpr std::array<TraySensorRow, 2> kTraySensorsT2{{
    {10, '1', '0', 8, '0', '1', 8, '1'},
    {14, '1', '0', 11, '0', '1', 11, '1'},
}};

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
};

// Rows with traySensorRows 0 carry nullptr, so a reader must check the count before following
// traySensors.
inline constexpr std::array<ModelRow, 12> kModelTable{{
    {0x0935, 1, 1, 0, 0, 1, 5, '0', 0, nullptr},
    {0x0923, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data()},
    {0x0945, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data()},
    {0x0943, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data()},
    {0x0942, 1, 1, 1, 1, 0, 5, '0', 1, kTraySensorsT1.data()},
    {0x0924, 1, 1, 0, 1, 0, 5, '0', 0, nullptr},
    {0x0926, 1, 1, 0, 1, 0, 5, '0', 0, nullptr},
    {0x0904, 1, 1, 0, 1, 0, 5, '0', 0, nullptr},
    {0x0903, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data()},
    {0x0910, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data()},
    {0x0907, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data()},
    {0x0912, 1, 1, 1, 2, 0, 17, '0', 2, kTraySensorsT2.data()},
}};

// Model names of the kinds 3 to 7 (units built around product 0x0935); the other
// kinds show the device description.
inline constexpr std::uint8_t kFirstNamedKind = 3;
// Kind k takes entry k - kFirstNamedKind, so kind 3 is the first name and kind 7 the last.
inline constexpr std::array<std::string_view, 5> kNamedKindModels{
    "Carrow Twin R1A", "Carrow R1", "Carrow Twin R1B", "Carrow Twin R1C", "Carrow Twin R1D",
};

// Scans the table in order and returns the first match; an unknown product ID gives nullopt, and
// being constexpr it also works in constant expressions.
constexpr std::optional<ModelRow> findModel(std::uint16_t productId) {
    for (const ModelRow& row : kModelTable) {
        if (row.productId == productId) {
            return row;
        }
    }
    return std::nullopt;
}

}  // namespace lodestack::traybot
