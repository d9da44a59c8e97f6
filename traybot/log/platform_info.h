#pragma once
// The block about the machine written to the log at start: system, processors,
// memory and firmware, each read where the system lets us.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lodestack::traybot {

struct PlatformFacts {
    std::string kernel;   // "Linux"
    std::string release;  // "6.1.0-18-amd64"
    std::string distribution;
    std::string architecture;
    std::string language;
    std::vector<std::string> processors;  // model names, at most 16
    std::uint64_t memoryTotal = 0;        // bytes
    std::uint64_t memoryAvailable = 0;
    std::string bios;
};

// `root` is "/" except in tests, which lay out their own proc, sys and etc files.
PlatformFacts readPlatformFacts(const std::filesystem::path& root = "/");

std::vector<std::string> platformInfoLines(const PlatformFacts& facts);

}  // namespace lodestack::traybot
