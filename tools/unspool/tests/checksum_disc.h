#pragma once
// A disc written by tallyman and kilnwrite from a small tree (files over several copy
// chunks, names sha256sum must escape), with or without its checksum list, and the
// means to damage one file's bytes on it.

#include <filesystem>
#include <string>

#include "tools/unspool/tests/unspool_fixture.h"

namespace lodestack::unspool::testing {

class ChecksumDiscTest : public UnspoolTest {
public:
    static constexpr const char* kJobId = "20240131235959-Sums";
    // Content markers, each found once on the disc, to damage a chosen file.
    static constexpr const char* kBigMarker = "unique-marker-of-big.bin";
    static constexpr const char* kBackslashMarker = "unique-marker-of-backslash";

    void SetUp() override;

    // Plans and writes the one disc of the tree in that file system; labelled
    // "<kJobId>-001". Joliet cannot hold the odd names: a Joliet job leaves them out.
    void writeJob(bool checksums, const std::string& fileSystem = "UDF");
    // Flips one byte of the disc in the drive where its data holds the marker.
    void flipByteOf(const std::string& marker);
    // "<device id>:/<path on the disc>" of a file of the tree.
    std::string discPathOf(const std::string& relative) const;
    // The path on the disc, without the device id.
    std::string pathOnDiscOf(const std::string& relative) const;

    std::filesystem::path m_sources;
};

}  // namespace lodestack::unspool::testing
