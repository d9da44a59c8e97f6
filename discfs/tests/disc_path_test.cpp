/*
 * Tests parsing and formatting of disc paths, which join a device id and a path on the disc with
 * ":/". A parameterised case list checks where the split falls when the device id itself holds
 * colons. A second test lists texts that must be refused, and a third checks the root form and
 * formatting.
 */
#include "discfs/disc_path.h"

#include <gtest/gtest.h>

namespace lodestack::discfs {
namespace {

struct PathCase {
    const char* text;
    const char* deviceId;
    const char* pathOnDisc;
};

class DiscPathParse : public ::testing::TestWithParam<PathCase> {};

// The split falls at the first ":/": "sim:dvd1:/odd:/name" gives "sim:dvd1" and "odd:/name". A
// colon not followed by '/' stays in the device id, and the path keeps no leading slash.
TEST_P(DiscPathParse, SplitsAtTheFirstSeparatorAfterTheDeviceId) {
    const auto& c = GetParam();
    auto parsed = parseDiscPath(c.text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(parsed->deviceId, c.deviceId);
    EXPECT_EQ(parsed->pathOnDisc, c.pathOnDisc);
    // Formatting a parsed pair and parsing it again must give back the same path on the disc.
    EXPECT_EQ(parseDiscPath(formatDiscPath(c.deviceId, c.pathOnDisc))->pathOnDisc, c.pathOnDisc);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DiscPathParse,
    ::testing::Values(PathCase{"/dev/sr0:/home/ann/a.txt", "/dev/sr0", "home/ann/a.txt"},
                      PathCase{"/dev/sr0:/", "/dev/sr0", ""},
                      PathCase{"sim:dvd1:/20240131235959-Tax papers.db", "sim:dvd1",
                               "20240131235959-Tax papers.db"},
                      PathCase{"sim:a:b:/x", "sim:a:b", "x"}, PathCase{"sim:::/x", "sim::", "x"},
                      PathCase{"sim:dvd1:/odd:/name", "sim:dvd1", "odd:/name"},
                      PathCase{"/dev/disk/by-path/pci-0000:00:1f.2-ata-1:/f",
                               "/dev/disk/by-path/pci-0000:00:1f.2-ata-1", "f"}));

TEST(DiscPath, RejectsTextsThatNameNoDrive) {
    // Each is refused: some have no ":/" at all, and in "C:/x" and "relative:/x" the text before
    // it is no device id the parser accepts.
    for (const char* text : {"", "sim:", "sim::", "sim:dvd1", "C:/x", "/dev/sr0", "relative:/x"}) {
        EXPECT_FALSE(parseDiscPath(text)) << text;
    }
}

TEST(DiscPath, RootIsDeviceIdAndSeparator) {
    EXPECT_EQ(discRoot("sim:dvd1"), "sim:dvd1:/");
    // A path that already starts with '/' gets no second slash after the colon.
    EXPECT_EQ(formatDiscPath("/dev/sr0", "/a/b"), "/dev/sr0:/a/b");
}

}  // namespace
}  // namespace lodestack::discfs
