/*
 * Tests the text-file layer. Input files are read in any of the four encodings to the same lines.
 * Damaged UTF-16 decodes to U+FFFD. Lines split at every kind of line end. The key = value rule
 * and control trimming are checked. The writer's UTF-16LE output must be exact and must read back
 * unchanged. Files are written into fs::dataFolder().
 */
#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"

namespace lodestack::text {
namespace {

using Lines = std::vector<std::string>;

// "Ärger 😀" holds a two-byte and a four-byte UTF-8 character (a surrogate pair in UTF-16).
const Lines kExpected = {"Target=/home/ann/\xC3\x84rger \xF0\x9F\x98\x80", "", "Copies = 2"};

// Builds raw UTF-16 bytes without going through the writer under test. Each unit is split into its
// low and high byte and the two are ordered by endianness, so u'A' gives "A\0" little-endian and
// "\0A" big-endian.
std::string utf16Bytes(std::u16string_view units, bool littleEndian) {
    std::string bytes;
    for (const char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += littleEndian ? low : high;
        bytes += littleEndian ? high : low;
    }
    return bytes;
}

TEST(TextFile, EveryEncodingReadsToTheSameLines) {
    // The UTF-16 body ends every line with CR LF. The UTF-8 body instead uses LF and then CR (two
    // separate line ends, which gives the empty line) and has no final line end. All four must
    // still yield the three lines of kExpected.
    const std::u16string body = u"Target=/home/ann/\u00C4rger \U0001F600\r\n\r\nCopies = 2\r\n";
    const std::string utf8Body = "Target=/home/ann/\xC3\x84rger \xF0\x9F\x98\x80\n\rCopies = 2";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE", "\xFF\xFE" + utf16Bytes(body, true)},
        {"UTF-16BE", "\xFE\xFF" + utf16Bytes(body, false)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + utf8Body},
        {"no mark", utf8Body},
    };
    const auto folder = fs::dataFolder();
    for (const auto& c : cases) {
        const auto file = folder / (std::string(c.name) + ".txt");
        ASSERT_TRUE(fs::writeFileAtomically(file, c.bytes).ok());
        const auto lines = readTextFileLines(file);
        ASSERT_TRUE(lines.ok()) << c.name;
        EXPECT_EQ(*lines, kExpected) << c.name;
    }
}

// Cases, traced: "A\0B" leaves a lone odd byte at the end; "\x3D\xD8" is the high surrogate D83D
// with nothing after it; and a big-endian D83D is followed by 'A' instead of a low surrogate.
// "\xFF" alone is not a whole mark, so it is read as Ansi and kept byte for byte.
TEST(TextFile, DamagedUtf16DecodesWithReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"odd byte count",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A" + replacement},
        {"lone high surrogate at the end",
         std::string("\xFF\xFE"
                     "A\0\x3D\xD8",
                     6),
         "A" + replacement},
        {"lone low surrogate",
         std::string("\xFF\xFE\x00\xDC"
                     "A\0",
                     6),
         replacement + "A"},
        {"high surrogate before a letter",
         std::string("\xFE\xFF\xD8\x3D\x00"
                     "A",
                     6),
         replacement + "A"},
        {"mark only", "\xFF\xFE", ""},
        {"single byte", "\xFF", "\xFF"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeToUtf8(c.bytes), c.expected) << c.name;
    }
}

// "a\r\r\n" gives "a" and then "", because the first CR ends a line and the CR LF after it ends an
// empty one. "a\n\r" gives "a" and "" because LF followed by CR is two separate ends.
TEST(TextFile, LinesSplitAtEveryKindOfLineEnd) {
    const struct {
        std::string_view text;
        Lines expected;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\r\n", {"a", ""}},
        {"a\n\r", {"a", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitLines(c.text), c.expected) << testing::PrintToString(c.text);
    }
}

// Tabs and \x01 are trimmed because they are below 33. Only the first "=" splits the line, so
// "k==" has the value "=". A bare "=" is rejected for being shorter than 2.
TEST(TextFile, KeyValueRule) {
    using Pair = std::pair<std::string, std::string>;
    const struct {
        std::string_view line;
        std::optional<Pair> expected;
    } cases[] = {
        {"Source=/a/b", Pair{"Source", "/a/b"}},
        {" \t Source = /a = b \x01", Pair{"Source", "/a = b"}},
        {"a=b", Pair{"a", "b"}},
        {"k==", Pair{"k", "="}},
        {"=", std::nullopt},
        {"x", std::nullopt},
        {"no equals sign", std::nullopt},
        {"Source=", std::nullopt},
        {"Source=   ", std::nullopt},
        {"  =value", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitKeyValue(c.line), c.expected) << testing::PrintToString(c.line);
    }
    // 0x7F is kept at the end because only codes below 33 are trimmed.
    EXPECT_EQ(trimControl("\x1F\x20 a b\x7F\x20\x00"), "a b\x7F");
}

TEST(TextFile, WriterGivesUtf16LeWithMarkAndCrLfAfterEveryLine) {
    // 22 bytes: the mark (2), "a" CR LF (6), an empty line's CR LF (4), é as E9 00 (2), 😀 as the
    // surrogate pair D83D DE00 written low byte first (4), and the final CR LF (4).
    const std::string expected(
        "\xFF\xFE"
        "a\0\r\0\n\0\r\0\n\0\xE9\0\x3D\xD8\x00\xDE\r\0\n\0",
        22);
    EXPECT_EQ(encodeUtf16LeLines({"a", "", "\xC3\xA9\xF0\x9F\x98\x80"}), expected);
    EXPECT_EQ(encodeUtf16LeLines({}), "\xFF\xFE");

    const auto file = fs::dataFolder() / "written.txt";
    // The blanks around "  indented  " must survive the round trip, since readTextFileLines does
    // not trim lines.
    const Lines lines = {"[Job]", "", "Name=Tax papers \xE2\x82\xAC", "  indented  "};
    ASSERT_TRUE(writeUtf16LeLines(file, lines).ok());
    EXPECT_EQ(*fs::readFileBytes(file), encodeUtf16LeLines(lines));
    EXPECT_EQ(*readTextFileLines(file), lines);
}

// A missing file and a folder must both fail to read.
TEST(TextFile, UnreadableInputIsAnError) {
    EXPECT_FALSE(readTextFileLines(fs::dataFolder() / "absent.txt").ok());
    EXPECT_FALSE(readTextFileLines(fs::dataFolder()).ok());
}

}  // namespace
}  // namespace lodestack::text
