// The UDF building blocks whose values are fixed by the format.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/media/udf_tags.h"
#include "recorder/image/udf/udf_encoding.h"

namespace lodestack::image::udf {
namespace {

std::span<const std::byte> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

TEST(UdfCrc, MatchesTheFormatsCheckValues) {
    EXPECT_EQ(media::udf::tagCrc(bytesOf("\x70\x6A\x77")), 0x3299);
    EXPECT_EQ(media::udf::tagCrc(bytesOf("123456789")), 0x31C3);
    EXPECT_EQ(media::udf::tagCrc(bytesOf(std::string_view("\0\0\0\0", 4))), 0x0000);
}

TEST(OstaUnicode, UsesOneByteWhenEveryCharacterFitsElseUtf16BigEndian) {
    struct Case {
        const char* utf8;
        std::string cs0;
    };
    const Case cases[] = {
        {"abc", std::string("\x08"
                            "abc")},
        {"Ünï", std::string("\x08\xDC\x6E\xEF")},
        {"a€", std::string("\x10\x00\x61\x20\xAC", 5)},
        {"😀", std::string("\x10\xD8\x3D\xDE\x00", 5)},  // a surrogate pair
    };
    for (const Case& c : cases) {
        auto cs0 = encodeCs0(c.utf8);
        ASSERT_TRUE(cs0.has_value()) << c.utf8;
        EXPECT_EQ(*cs0, c.cs0) << c.utf8;
    }
    EXPECT_FALSE(encodeCs0("bad\xC0\xAF").has_value());  // overlong encoding of "/"
}

TEST(OstaUnicode, CutNeverSplitsASurrogatePair) {
    EXPECT_EQ(encodeCs0Cut("€😀", 6),
              std::string("\x10\x20\xAC", 3));  // the pair needs 4 more bytes
    EXPECT_EQ(encodeCs0Cut("abcdef", 4), std::string("\x08"
                                                     "abc"));
    EXPECT_EQ(encodeCs0Cut("", 31), "");  // an empty dstring is all zeros, not an id alone
}

TEST(OstaUnicode, CutOfAHugeTextTakesOnePass) {
    // A label of a million characters: cutting it by re-encoding after every dropped
    // character would never finish.
    const std::string narrow(1'000'000, 'a');
    EXPECT_EQ(encodeCs0Cut(narrow, 31), "\x08" + std::string(30, 'a'));
    std::string wide = "ab";
    for (int i = 0; i < 300'000; ++i) {
        wide += "\xE2\x82\xAC";  // U+20AC
    }
    std::string expected(
        "\x10\x00"
        "a"
        "\x00"
        "b",
        5);  // 63 UTF-16 units fit 127 bytes
    for (int i = 0; i < 61; ++i) {
        expected += "\x20\xAC";
    }
    EXPECT_EQ(encodeCs0Cut(wide, 127), expected);
}

TEST(UdfTimestamp, RecordsTheInstantInTheGivenZone) {
    struct Case {
        std::int64_t utc;
        std::int16_t zone;
        std::array<std::uint8_t, 12> bytes;
    };
    const Case cases[] = {
        // 2023-11-14 22:13:20 UTC
        {1700000000, 0, {0x00, 0x10, 0xE7, 0x07, 11, 14, 22, 13, 20, 0, 0, 0}},
        // the same instant at UTC+01:00 is 23:13:20 with +60 minutes in the zone field
        {1700000000, 60, {0x3C, 0x10, 0xE7, 0x07, 11, 14, 23, 13, 20, 0, 0, 0}},
        // at UTC-05:00 it is still the 14th, 17:13:20; -300 is 0xED4 in 12 bits
        {1700000000, -300, {0xD4, 0x1E, 0xE7, 0x07, 11, 14, 17, 13, 20, 0, 0, 0}},
        // before 1970
        {-86400, 0, {0x00, 0x10, 0xB1, 0x07, 12, 31, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::array<std::byte, 12> out{};
        FieldWriter writer(out);
        writeTimestamp(writer, 0, c.utc, c.zone);
        for (std::size_t i = 0; i < 12; ++i) {
            EXPECT_EQ(std::to_integer<int>(out[i]), c.bytes[i])
                << c.utc << " zone " << c.zone << " byte " << i;
        }
    }
}

}  // namespace
}  // namespace lodestack::image::udf
