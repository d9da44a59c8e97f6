/*
 * Tests the UTF-8 and UTF-16 helpers. It checks which byte sequences count as valid UTF-8 and that
 * conversions round trip while damaged input turns into U+FFFD. utf8ToUtf16 is exercised around
 * its ASCII shortcut, and case-insensitive comparison is checked both for the wider letter set and
 * for ASCII only.
 */
#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace lodestack::text {
namespace {

// Each invalid case falls to a different rule. C0 is not a lead byte at all. E0 needs a second
// byte of A0 or above. ED allows at most 9F, and F4 at most 8F. E2 82 is cut short. 80 is a
// continuation byte with no lead.
TEST(Utf, Utf8Validity) {
    const struct {
        std::string_view bytes;
        bool valid;
    } cases[] = {
        {"plain ASCII", true},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // é € 😀
        {"\xF4\x8F\xBF\xBF", true},                      // U+10FFFF
        {"\xC0\x80", false},                             // overlong NUL
        {"\xE0\x9F\xBF", false},                         // overlong three-byte form
        {"\xED\xA0\x80", false},                         // surrogate D800
        {"\xF4\x90\x80\x80", false},                     // above U+10FFFF
        {"\xE2\x82", false},                             // cut short
        {"\x80", false},                                 // stray continuation
        {"\xFF", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

TEST(Utf, ConversionsRoundTripAndReplaceWhatCannotBeDecoded) {
    const std::string text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    const std::u16string units = u"a\u00E9\u20AC\U0001F600";
    EXPECT_EQ(utf8ToUtf16(text), units);
    EXPECT_EQ(utf16ToUtf8(units), text);

    // Traced: FF is not a lead byte, so it gives one U+FFFD. E2 expects three bytes, but 'b' is
    // not a continuation, so only E2 is replaced. 82 is then stray and gives a third U+FFFD before
    // "b".
    EXPECT_EQ(utf8ToUtf16("a\xFF\xE2\x82"
                          "b"),
              u"a\uFFFD\uFFFD\uFFFDb");
    // Both arrays end in 0 because they are passed as pointers, which makes the view stop at that
    // 0.
    const char16_t loneHigh[] = {u'a', 0xD83D, u'b', 0};
    const char16_t loneLow[] = {0xDE00, 0};
    EXPECT_EQ(utf16ToUtf8(loneHigh),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf16ToUtf8(loneLow), "\xEF\xBF\xBD");
}

// ASCII runs take a shortcut; the cases put them next to every other kind of input.
TEST(Utf, Utf8ToUtf16AroundAsciiRuns) {
    // "\xC3" at the very end is a lead byte without room for its second byte, so it is replaced.
    // The case built with an explicit length keeps an inner NUL as an ordinary code unit.
    const struct {
        std::string_view utf8;
        std::u16string_view utf16;
    } cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", u"\U0001F600\U0001F600"},
        {"ab\xC3\xA9"
         "cd\xE2\x82\xAC"
         "ef",
         u"ab\u00E9cd\u20ACef"},
        {"abc\xFF", u"abc\uFFFD"},
        {"\x80\x80"
         "abc\xC3",
         u"\uFFFD\uFFFDabc\uFFFD"},
        {std::string_view("a\0b", 3), std::u16string_view(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << testing::PrintToString(c.utf8);
    }
}

// The last three cases fix how invalid bytes compare: the same invalid byte on both sides still
// lets the letters match, different invalid bytes make the texts differ, and a cut-off sequence
// does not match a whole one.
TEST(Utf, CaseInsensitiveComparison) {
    const struct {
        std::string_view a;
        std::string_view b;
        bool equal;
    } cases[] = {
        {"Burning", "bURNING", true},
        {"Source", "Sourc", false},
        {"", "", true},
        {"\xC3\x84rger", "\xC3\xA4RGER", true},                                  // Ärger / äRGER
        {"\xC5\x81\xC3\xB3\x64\xC5\xBA", "\xC5\x82\xC3\x93\x44\xC5\xB9", true},  // Łódź / łÓDŹ
        {"\xCE\xA3\xCE\x9F\xCE\xA6", "\xCF\x83\xCE\xBF\xCF\x86", true},          // ΣΟΦ / σοφ
        {"\xD0\x81\xD0\x96", "\xD1\x91\xD0\xB6", true},                          // ЁЖ / ёж
        {"\xC3\x97", "\xC3\xB7", false},                                         // × is not ÷
        {"a\xFF", "A\xFF", true},
        {"a\xFF", "a\xFE", false},
        {"\xC3", "\xC3\xA4", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(equalsIgnoreCase(c.a, c.b), c.equal)
            << testing::PrintToString(c.a) << " vs " << testing::PrintToString(c.b);
    }
    // Only A-Z are lowered, so Ä keeps its bytes, and the ASCII-only comparison treats Ä and ä as
    // different.
    EXPECT_EQ(toLowerAscii("--CaLLer \xC3\x84"), "--caller \xC3\x84");
    EXPECT_TRUE(equalsIgnoreAsciiCase("TRAYBOT", "traybot"));
    EXPECT_FALSE(equalsIgnoreAsciiCase("\xC3\x84", "\xC3\xA4"));
}

}  // namespace
}  // namespace lodestack::text
