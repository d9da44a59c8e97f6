#pragma once
// What one name and one path on our discs can hold, checked when a plan is made
// and again when a disc list is read, so a file that no disc could carry is
// refused before any disc is written.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace lodestack::tools {

// A UDF file identifier holds 255 bytes of OSTA compressed Unicode.
inline constexpr std::size_t kMaxDiscNameBytes = 255;
// A restored file must be reachable by one path of the restoring system.
inline constexpr std::size_t kMaxDiscPathBytes = 4095;

// Bytes of the name on the disc: one byte per character when every character is
// at most U+00FF, else two per UTF-16 unit, plus the compression byte.
std::size_t discNameBytes(std::string_view utf8Name);

// Why a path on the disc ("home/ann/a.txt", as it is stored: invalid bytes already
// written as "%XX") cannot be carried; nullopt when it can.
std::optional<std::string> discPathProblem(std::string_view discPath);

}  // namespace lodestack::tools
