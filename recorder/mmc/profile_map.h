#pragma once
// MMC profiles of the loaded medium, as the writer's disc type numbers.

#include <array>

namespace lodestack::recorder::mmc {

struct ProfileType {
    int profile;
    int discType;
};

inline constexpr std::array<ProfileType, 22> kProfileTypes{{
    {0x08, 1},   // CD-ROM
    {0x09, 2},   // CD-R
    {0x0A, 3},   // CD-RW
    {0x10, 4},   // DVD-ROM
    {0x11, 5},   // DVD-R sequential
    {0x12, 6},   // DVD-RAM
    {0x13, 7},   // DVD-RW restricted overwrite
    {0x14, 8},   // DVD-RW sequential
    {0x15, 16},  // DVD-R DL sequential
    {0x16, 16},  // DVD-R DL layer jump
    {0x1A, 9},   // DVD+RW
    {0x1B, 13},  // DVD+R
    {0x2A, 9},   // DVD+RW DL
    {0x2B, 15},  // DVD+R DL
    {0x40, 17},  // BD-ROM
    {0x41, 18},  // BD-R sequential
    {0x42, 18},  // BD-R random
    {0x43, 19},  // BD-RE
    {0x50, 20},  // HD DVD-ROM
    {0x51, 21},  // HD DVD-R
    {0x52, 22},  // HD DVD-RAM
    {0x53, 21},  // HD DVD-R DL
}};

inline constexpr int discTypeOfProfile(int profile) {
    for (const ProfileType& entry : kProfileTypes) {
        if (entry.profile == profile) {
            return entry.discType;
        }
    }
    return 0;  // "Unknown", also for the pseudo-drive's 0xffff
}

}  // namespace lodestack::recorder::mmc
