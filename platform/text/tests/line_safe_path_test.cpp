/*
 * Checks the line-safe path escapes both ways. One table of raw paths and their exact escaped
 * forms is checked in each direction. Every byte from 1 to 255 is taken through a round trip.
 * Escaped paths go through a real UTF-16LE line file and the key = value rule and must come back
 * unchanged. Decoding must keep what is not an escape, and escapeInvalidUtf8 must touch only bytes
 * outside valid UTF-8.
 */
#include <gtest/gtest.h>

#include "platform/fs/folders.h"
#include "platform/text/text.h"

namespace lodestack::text {
namespace {

// Each entry is checked in both directions, so its escaped form must also decode back to the raw
// path. For example, "%41" becomes "%2541" because the "%" itself is escaped, and that decodes
// back to "%41", not "A".
const struct {
    std::string_view raw;
    std::string_view escaped;
} kPathCases[] = {
    {"/home/ann/Docs/a.txt", "/home/ann/Docs/a.txt"},
    {"/a/100% <sure>.txt", "/a/100%25 %3Csure>.txt"},
    {"/a/line\nbreak\r\t.txt", "/a/line%0Abreak%0D%09.txt"},
    {"/a/del\x7F", "/a/del%7F"},
    {"/latin1/caf\xE9.txt", "/latin1/caf%E9.txt"},
    {"/cut/\xE2\x82/x", "/cut/%E2%82/x"},
    {"/ok/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 = \\back",
     "/ok/\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80 = \\back"},
    {"/already/%41", "/already/%2541"},
    // Line readers trim blanks at both ends: only those two blanks are escaped.
    {"/a/trailing ", "/a/trailing%20"},
    {" lead/mid dle/", "%20lead/mid dle/"},
    {"  both  ", "%20 both %20"},
    {" ", "%20"},
};

TEST(LineSafePath, EscapesExactlyTheUnsafeBytes) {
    for (const auto& c : kPathCases) {
        EXPECT_EQ(escapeLineSafePath(c.raw), c.escaped) << testing::PrintToString(c.raw);
        EXPECT_EQ(decodeLineSafePath(c.escaped), c.raw) << testing::PrintToString(c.escaped);
    }
}

TEST(LineSafePath, EveryByteRoundTripsAndNoLineBreakOrMarkerIsLeft) {
    std::string everyByte;
    // Starts at 1: a NUL would escape to "%00", which decoding deliberately keeps as it stands, so
    // it could not round trip.
    for (int byte = 1; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    const std::string escaped = escapeLineSafePath(everyByte);
    EXPECT_EQ(escaped.find_first_of("\r\n<"), std::string::npos);
    // From 0x80 up, each byte has no valid sequence after it, so each one is escaped and the whole
    // result is ASCII.
    EXPECT_TRUE(isValidUtf8(escaped));
    EXPECT_EQ(decodeLineSafePath(escaped), everyByte);
}

// The reader trims the value at both ends, which is why a blank at either end of a path must be
// escaped. For example, " " becomes "%20" and so stays a non-empty value.
TEST(LineSafePath, SurvivesAWriteAndReadOfALineFile) {
    std::vector<std::string> lines;
    for (const auto& c : kPathCases) {
        lines.push_back("Source=" + escapeLineSafePath(c.raw));
    }
    const auto file = fs::dataFolder() / "paths.txt";
    ASSERT_TRUE(writeUtf16LeLines(file, lines).ok());
    const auto read = readTextFileLines(file);
    ASSERT_TRUE(read.ok());
    // One line per case holds only because no escaped path keeps a CR or LF that would split it.
    ASSERT_EQ(read->size(), std::size(kPathCases));
    for (std::size_t i = 0; i < read->size(); ++i) {
        const auto pair = splitKeyValue((*read)[i]);
        ASSERT_TRUE(pair.has_value());
        EXPECT_EQ(decodeLineSafePath(pair->second), kPathCases[i].raw);
    }
}

// Lower-case hex such as "%3c" is decoded too. A "%" without two hex digits after it is copied as
// it stands, and so is "%00".
TEST(LineSafePath, DecodingKeepsWhatIsNotAnEscape) {
    const struct {
        std::string_view escaped;
        std::string_view decoded;
    } cases[] = {
        {"%", "%"},           {"50%", "50%"},   {"%4", "%4"},
        {"%zz%4g", "%zz%4g"}, {"%3c%3C", "<<"}, {"/etc/passwd%00.txt", "/etc/passwd%00.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeLineSafePath(c.escaped), c.decoded) << c.escaped;
    }
}

// "\xED\xA0\x80" would encode a surrogate: ED is rejected at its second byte, and A0 and 80 are
// stray continuations, so each of the three bytes is escaped on its own.
TEST(LineSafePath, DiscNamesEscapeOnlyInvalidUtf8) {
    EXPECT_EQ(escapeInvalidUtf8("100% <caf\xE9>\n\xC3\xA9"), "100% <caf%E9>\n\xC3\xA9");
    EXPECT_EQ(escapeInvalidUtf8("\xED\xA0\x80"), "%ED%A0%80");
    EXPECT_EQ(escapeInvalidUtf8(""), "");
    EXPECT_EQ(escapeInvalidUtf8("\xC3\xA9plain\xE9"), "\xC3\xA9plain%E9");
}

}  // namespace
}  // namespace lodestack::text
