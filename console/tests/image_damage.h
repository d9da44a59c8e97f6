#pragma once
// Damage a disc image can suffer, made on purpose by the program tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/files.h"

namespace lodestack::console {

// A file's bytes on a disc image, changed by one bit where they hold marker.
inline void flipByteOf(const std::filesystem::path& image, const std::string& marker) {
    std::string bytes = test_support::readFile(image);
    const std::size_t at = bytes.find(marker);
    ASSERT_NE(at, std::string::npos);
    bytes[at] ^= 0x01;
    test_support::writeFile(image, bytes);
}

}  // namespace lodestack::console
