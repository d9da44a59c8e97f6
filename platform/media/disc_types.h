#pragma once
// The disc type numbers every recorder backend answers with, their printed names
// and traits, and the disc classes a job selects from: the one table of disc facts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lodestack::media {

enum class DiscClass : int { Cd = 0, Dvd = 1, DvdDl = 2, Bd = 3, BdDl = 4, BdXl = 5, None = 255 };

inline constexpr int kDiscTypeUnknown = 0;
inline constexpr int kDiscTypeEmpty = 14;  // no disc in the drive
inline constexpr int kDiscTypeCount = 23;

// What the writer asks of a medium, beside its class.
enum MediumTrait : unsigned {
    kWritable = 0,
    kReadOnly = 1u << 0,     // pressed: nothing can be written
    kErasable = 1u << 1,     // rewritable: can be blanked and written again
    kNoTestWrite = 1u << 2,  // no laser-off pass (DVD+R family)
};

struct DiscTypeInfo {
    int number;
    std::string_view name;
    DiscClass discClass;
    unsigned traits;  // MediumTrait bits
};

inline constexpr std::array<DiscTypeInfo, kDiscTypeCount> kDiscTypes{{
    {0, "Unknown", DiscClass::None, kWritable},
    {1, "CD-ROM", DiscClass::Cd, kReadOnly},
    {2, "CD-R", DiscClass::Cd, kWritable},
    {3, "CD-RW", DiscClass::Cd, kErasable},
    {4, "DVD-ROM", DiscClass::Dvd, kReadOnly},
    {5, "DVD-R", DiscClass::Dvd, kWritable},
    {6, "DVD-RAM", DiscClass::Dvd, kErasable},
    {7, "DVD-RW", DiscClass::Dvd, kErasable},
    {8, "DVD-RW", DiscClass::Dvd, kErasable},
    {9, "DVD+RW", DiscClass::Dvd, kErasable | kNoTestWrite},
    {10, "DD CD-ROM", DiscClass::None, kReadOnly},
    {11, "DD CD-R", DiscClass::None, kWritable},
    {12, "DD CD-RW", DiscClass::None, kErasable},
    {13, "DVD+R", DiscClass::Dvd, kNoTestWrite},
    {14, "Empty", DiscClass::None, kWritable},
    {15, "DVD+R DL", DiscClass::DvdDl, kNoTestWrite},
    {16, "DVD-R DL", DiscClass::DvdDl, kWritable},
    {17, "BD-ROM", DiscClass::Bd, kReadOnly},
    {18, "BD-R", DiscClass::Bd, kWritable},
    {19, "BD-RE", DiscClass::Bd, kErasable},
    {20, "HD-DVD-ROM", DiscClass::None, kReadOnly},
    {21, "HD-DVD-R", DiscClass::None, kWritable},
    {22, "HD-DVD-RW", DiscClass::None, kErasable},
}};

inline constexpr bool isKnownDiscType(int type) {
    return type >= 0 && type < kDiscTypeCount;
}

inline constexpr std::string_view discTypeName(int type) {
    return isKnownDiscType(type) ? kDiscTypes[type].name : kDiscTypes[kDiscTypeUnknown].name;
}

// The classes a job selects from (index = DiscClass), the words job files and
// settings name them by, and the capacity of a blank disc of each. BD dual layer
// and BD XL share the BD medium types; their capacity tells them apart.
struct DiscClassInfo {
    DiscClass discClass;
    std::string_view name;
    std::uint64_t capacity;  // bytes
};

inline constexpr std::array<DiscClassInfo, 6> kDiscClasses{{
    {DiscClass::Cd, "CD", 700ull * 1024 * 1024},
    {DiscClass::Dvd, "DVD", 4'700'372'992},
    {DiscClass::DvdDl, "DVD DL", 8'547'991'552},
    {DiscClass::Bd, "BD", 25'025'314'816},
    {DiscClass::BdDl, "BD DL", 50'050'629'632},
    {DiscClass::BdXl, "BD XL", 100'103'356'416},
}};

// Both tables are read by index; a row out of place would name the wrong disc.
inline constexpr bool tablesInIndexOrder() {
    for (std::size_t i = 0; i < kDiscTypes.size(); ++i) {
        if (kDiscTypes[i].number != static_cast<int>(i)) {
            return false;
        }
    }
    for (std::size_t i = 0; i < kDiscClasses.size(); ++i) {
        if (static_cast<std::size_t>(kDiscClasses[i].discClass) != i) {
            return false;
        }
    }
    return true;
}
static_assert(tablesInIndexOrder());

inline constexpr const DiscClassInfo* findDiscClass(DiscClass discClass) {
    const auto index = static_cast<std::size_t>(discClass);
    return index < kDiscClasses.size() ? &kDiscClasses[index] : nullptr;
}

// "" for DiscClass::None.
// Indexed directly: under GCC's undefined-behaviour sanitizer a pointer test is no
// longer a constant expression, and constants are made from this name.
inline constexpr std::string_view discClassName(DiscClass discClass) {
    const auto index = static_cast<std::size_t>(discClass);
    return index < kDiscClasses.size() ? kDiscClasses[index].name : std::string_view{};
}

inline constexpr DiscClass discClassOf(int type, std::uint64_t capacityBytes) {
    if (!isKnownDiscType(type)) {
        return DiscClass::None;
    }
    const DiscClass byType = kDiscTypes[type].discClass;
    if (byType != DiscClass::Bd) {
        return byType;
    }
    if (capacityBytes > kDiscClasses[static_cast<std::size_t>(DiscClass::BdDl)].capacity) {
        return DiscClass::BdXl;
    }
    return capacityBytes > kDiscClasses[static_cast<std::size_t>(DiscClass::Bd)].capacity
               ? DiscClass::BdDl
               : DiscClass::Bd;
}

inline constexpr bool hasTrait(int type, MediumTrait trait) {
    return isKnownDiscType(type) && (kDiscTypes[type].traits & trait) != 0;
}

inline constexpr bool canTestWrite(int type) {
    return !hasTrait(type, kNoTestWrite);
}
inline constexpr bool isReadOnlyDisc(int type) {
    return hasTrait(type, kReadOnly);
}
inline constexpr bool isErasableDisc(int type) {
    return hasTrait(type, kErasable);
}

// The capacity of a blank disc of a type when nobody says otherwise.
inline constexpr std::uint64_t defaultCapacity(int type) {
    const DiscClassInfo* info =
        isKnownDiscType(type) ? findDiscClass(kDiscTypes[type].discClass) : nullptr;
    return info ? info->capacity : 0;
}

}  // namespace lodestack::media
