#pragma once
// The disc type numbers every recorder backend answers with, their printed names
// and the disc classes a job selects from.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace lodestack::recorder {

enum class DiscClass : int { Cd = 0, Dvd = 1, DvdDl = 2, Bd = 3, BdDl = 4, BdXl = 5, None = 255 };

inline constexpr int kDiscTypeUnknown = 0;
inline constexpr int kDiscTypeEmpty = 14;  // no disc in the drive
inline constexpr int kDiscTypeCount = 23;

struct DiscTypeInfo {
    int number;
    std::string_view name;
    DiscClass discClass;
};

inline constexpr std::array<DiscTypeInfo, kDiscTypeCount> kDiscTypes{{
    {0, "Unknown", DiscClass::None},     {1, "CD-ROM", DiscClass::Cd},
    {2, "CD-R", DiscClass::Cd},          {3, "CD-RW", DiscClass::Cd},
    {4, "DVD-ROM", DiscClass::Dvd},      {5, "DVD-R", DiscClass::Dvd},
    {6, "DVD-RAM", DiscClass::Dvd},      {7, "DVD-RW", DiscClass::Dvd},
    {8, "DVD-RW", DiscClass::Dvd},       {9, "DVD+RW", DiscClass::Dvd},
    {10, "DD CD-ROM", DiscClass::None},  {11, "DD CD-R", DiscClass::None},
    {12, "DD CD-RW", DiscClass::None},   {13, "DVD+R", DiscClass::Dvd},
    {14, "Empty", DiscClass::None},      {15, "DVD+R DL", DiscClass::DvdDl},
    {16, "DVD-R DL", DiscClass::DvdDl},  {17, "BD-ROM", DiscClass::Bd},
    {18, "BD-R", DiscClass::Bd},         {19, "BD-RE", DiscClass::Bd},
    {20, "HD-DVD-ROM", DiscClass::None}, {21, "HD-DVD-R", DiscClass::None},
    {22, "HD-DVD-RW", DiscClass::None},
}};

inline constexpr bool isKnownDiscType(int type) {
    return type >= 0 && type < kDiscTypeCount;
}

inline constexpr std::string_view discTypeName(int type) {
    return isKnownDiscType(type) ? kDiscTypes[type].name : kDiscTypes[kDiscTypeUnknown].name;
}

// BD dual layer and BD XL share the BD types; their capacity tells them apart.
inline constexpr std::uint64_t kBdSingleLayerMaxBytes = 25'025'314'816;
inline constexpr std::uint64_t kBdDualLayerMaxBytes = 50'050'629'632;

inline constexpr DiscClass discClassOf(int type, std::uint64_t capacityBytes) {
    if (!isKnownDiscType(type)) {
        return DiscClass::None;
    }
    const DiscClass byType = kDiscTypes[type].discClass;
    if (byType != DiscClass::Bd) {
        return byType;
    }
    if (capacityBytes > kBdDualLayerMaxBytes) {
        return DiscClass::BdXl;
    }
    return capacityBytes > kBdSingleLayerMaxBytes ? DiscClass::BdDl : DiscClass::Bd;
}

// Discs that cannot do a test write (no laser-off pass on DVD+R media).
inline constexpr bool canTestWrite(int type) {
    return type != 9 && type != 13 && type != 15;
}

// The capacity of a blank disc of a type when nobody says otherwise.
inline constexpr std::uint64_t defaultCapacity(int type) {
    switch (isKnownDiscType(type) ? kDiscTypes[type].discClass : DiscClass::None) {
        case DiscClass::Cd:
            return 700ull * 1024 * 1024;
        case DiscClass::Dvd:
            return 4'700'372'992;
        case DiscClass::DvdDl:
            return 8'547'991'552;
        case DiscClass::Bd:
        case DiscClass::BdDl:
        case DiscClass::BdXl:
            return kBdSingleLayerMaxBytes;
        case DiscClass::None:
            break;
    }
    return 0;
}

}  // namespace lodestack::recorder
