#pragma once
// Segment files of split files as they appear on a disc ("big.iso.001", ...,
// "big.iso.005.end"), and the names under which unspool collects them in the
// temporary folder until the file they belong to can be joined.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodestack::unspool {

struct SegmentName {
    std::string fileName;  // the split file's own name ("big.iso")
    std::string suffix;    // ".003" or ".003.end"
    int number = 0;
    bool isLast = false;
};

// A name ending in ".001" to ".999", optionally followed by ".end", is a segment
// when what comes before names a file ("x.end" or ".001" alone are ordinary files).
std::optional<SegmentName> parseSegmentName(std::string_view name);

// Sum of the bytes of the text's UTF-16LE encoding, each taken as a signed 8-bit
// value, with 32-bit wrap-around. The whole text is hashed, however long.
std::uint32_t segmentHash(std::string_view text);

// "<file name>.<hash in upper-case hex>": the stem of every segment of one file in
// the temporary folder. relativePath is the segment's path on the disc without its
// suffix ("home/ann/big.iso"), so equally named files of different folders differ.
std::string segmentStem(std::string_view fileName, std::string_view relativePath);
// The same with the hash given: "<file name>.<hash in upper-case hex>".
std::string segmentStemWithHash(std::string_view fileName, std::uint32_t hash);

// "<stem>.<nnn>", with ".end" for the last one.
std::string segmentFileName(std::string_view stem, int number, bool last);

}  // namespace lodestack::unspool
