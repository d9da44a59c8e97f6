/*
 * Writes a fixture file before each test and checks the public read calls against it. The fixture
 * starts with a UTF-8 mark, uses CR LF, and mixes padded, quoted, commented, malformed and
 * duplicated lines, a key before any header, a repeated section name and a last line with no line
 * end.
 */
#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"

namespace lodestack::ini {
namespace {

constexpr std::string_view kSettings =
    "\xEF\xBB\xBF"
    "Orphan=before any section\r\n"
    "[General]\r\n"
    "  Language = English  \r\n"
    "Quoted=\"  padded  \"\r\n"
    "Twice=\"\"inner\"\"\r\n"
    "HalfQuoted=\"open\r\n"
    "Empty=\r\n"
    "; Commented=yes\r\n"
    "NoEqualsSign\r\n"
    "language=second wins never\r\n"
    "Path=/home/ann/x=y\r\n"
    "Count=  42 \r\n"
    "Negative=-7\r\n"
    "Prefix=12abc\r\n"
    "Word=abc\r\n"
    "Huge=99999999999999999999\r\n"
    "[ Mail ]\r\n"
    "Server=smtp.example.org\r\n"
    "[general]\r\n"
    "Hidden=in the second General section\r\n"
    "[Last]\r\n"
    "NoLineEnd=1";

class IniRead : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fs::writeFileAtomically(m_file, kSettings).ok()); }
    std::filesystem::path m_file = fs::dataFolder() / "Setting.ini";
};

// Expected results follow the first-match rules. Hidden is absent because only the first [General]
// is searched. Orphan is absent because it comes before any header. The second 'language' line
// loses to the first. Path splits at its first '='.
TEST_F(IniRead, LookupRules) {
    const struct {
        const char* section;
        const char* key;
        std::optional<std::string> expected;
    } cases[] = {
        {"General", "Language", "English"},       {"GENERAL", "language", "English"},
        {"General", "Quoted", "  padded  "},      {"General", "Twice", "\"inner\""},
        {"General", "HalfQuoted", "\"open"},      {"General", "Empty", ""},
        {"General", "; Commented", std::nullopt}, {"General", "NoEqualsSign", std::nullopt},
        {"General", "Path", "/home/ann/x=y"},     {"General", "Hidden", std::nullopt},
        {"General", "Server", std::nullopt},      {"General", "Orphan", std::nullopt},
        {"mail", "server", "smtp.example.org"},   {"Last", "NoLineEnd", "1"},
        {"Missing", "Language", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(find(m_file, c.section, c.key), c.expected) << c.section << "/" << c.key;
    }
    EXPECT_EQ(readString(m_file, "General", "Missing", "fallback"), "fallback");
    // A present but empty value gives the empty string, not the default.
    EXPECT_EQ(readString(m_file, "General", "Empty", "fallback"), "");
}

// Per these cases a numeric prefix counts ('12abc' gives 12), while a word, an empty value or an
// out-of-range number gives the default.
TEST_F(IniRead, IntegersFallBackToTheDefaultWhenNotANumber) {
    const struct {
        const char* key;
        long long expected;
    } cases[] = {
        {"Count", 42}, {"Negative", -7}, {"Prefix", 12}, {"Word", 5},
        {"Empty", 5},  {"Huge", 5},      {"Missing", 5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readInt(m_file, "General", c.key, 5), c.expected) << c.key;
    }
}

// Repeated names ('language', '[general]') are listed once, under their first spelling, and '[
// Mail ]' is listed as trimmed.
TEST_F(IniRead, ListsKeysAndSectionsInFileOrderOnce) {
    EXPECT_EQ(sectionKeys(m_file, "general"),
              (std::vector<std::string>{"Language", "Quoted", "Twice", "HalfQuoted", "Empty",
                                        "Path", "Count", "Negative", "Prefix", "Word", "Huge"}));
    EXPECT_EQ(sectionNames(m_file), (std::vector<std::string>{"General", "Mail", "Last"}));
    EXPECT_TRUE(sectionKeys(m_file, "Nowhere").empty());
}

TEST(IniMissingFile, ReadsAsDefaults) {
    const auto file = fs::dataFolder() / "absent.ini";
    EXPECT_EQ(readString(file, "A", "B", "default"), "default");
    EXPECT_EQ(readInt(file, "A", "B", -1), -1);
    EXPECT_TRUE(sectionNames(file).empty());
    // Reading never creates the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace lodestack::ini
