/*
 * Tests Language against files written into a scratch program folder. These tests cover which file
 * and which section the texts come from, the links read from Language.ini, the numbered language
 * choices, and switching languages with change notices and persistence. Free-standing tests then
 * cover filling placeholders, grouping digits and rounding bytes up to megabytes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>

#include "app/core/language/language.h"
#include "app/core/language/numbers.h"
#include "app/core/language/placeholders.h"
#include "platform/fs/folders.h"

namespace lodestack::corvath {
namespace {

class LanguageTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(m_program / "Language"); }
    // Overwrites the named file, so each test starts its files from exactly the content it writes.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(m_program / "Language" / name) << content;
    }
    std::filesystem::path m_program = fs::dataFolder() / "program";
    // Declared after m_program so that it is built from an initialised path.
    Language m_language{m_program};
};

// With no Language.ini the language is English and every link is empty.
TEST_F(LanguageTest, WithoutLanguageIniTheTextsComeFromEnglish) {
    write("English.ini", "[English]\nMain.stItem1=Archive\n");
    m_language.load();
    EXPECT_EQ(m_language.name(), "English");
    EXPECT_EQ(m_language.languageFile(), m_program / "Language" / "English.ini");
    EXPECT_EQ(m_language.text("Main.stItem1"), "Archive");
    EXPECT_EQ(m_language.links().helpConnect, "");
}

// Deutsch.ini's [English] section is ignored; only its [Deutsch] section is read, and a key found
// nowhere gives an empty text.
TEST_F(LanguageTest, OnlyTheSectionNamedAfterTheLanguageCounts) {
    write("Language.ini", "[Setting]\nSelectLanguage=Deutsch\n");
    write("Deutsch.ini",
          "[English]\nMain.stItem1=Archive\n[Deutsch]\nMain.stItem2=Wiederherstellen\n");
    m_language.load();
    EXPECT_EQ(m_language.text("Main.stItem1"), "");
    EXPECT_EQ(m_language.text("Main.stItem2"), "Wiederherstellen");
    EXPECT_EQ(m_language.text("Main.missing"), "");
}

// 300 characters must come back whole, with no fixed-size read cutting them short.
TEST_F(LanguageTest, LongTextsAreReadWhole) {
    const std::string longText(300, 'x');
    write("English.ini", "[English]\nArchive.stLong=" + longText + "\n");
    m_language.load();
    EXPECT_EQ(m_language.text("Archive.stLong"), longText);
}

// The file key ends in "NoNetowrk" and still fills the correctly spelled advertisementNoNetwork
// field.
TEST_F(LanguageTest, LinksComeFromLanguageIniWithTheirOwnSpelling) {
    write("Language.ini",
          "[Connect]\nDonate.Connect=https://d\nHelp.Connect=https://h\nHelp.NoNetwork=help.html\n"
          "Advertisement.Connect=https://a\nAdvertisement.NoNetowrk=ad.html\n");
    m_language.load();
    const auto& links = m_language.links();
    EXPECT_EQ(links.donateConnect, "https://d");
    EXPECT_EQ(links.helpConnect, "https://h");
    EXPECT_EQ(links.helpNoNetwork, "help.html");
    EXPECT_EQ(links.advertisementConnect, "https://a");
    EXPECT_EQ(links.advertisementNoNetwork, "ad.html");
}

// Only keys of exactly four characters count; they are read as numbers ("0002" becomes 2) and kept
// in file order, not sorted, while "12345" and "ab" are dropped.
TEST_F(LanguageTest, ChoicesTakeFourCharacterKeysInFileOrder) {
    write("Language.ini", "[System]\n0002=Deutsch\n0001=English\n12345=Broken\nab=Short\n");
    const auto choices = m_language.choices();
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[0].number, 2);
    EXPECT_EQ(choices[0].name, "Deutsch");
    EXPECT_EQ(choices[1].number, 1);
    EXPECT_EQ(choices[1].name, "English");
}

// A listener fires once per real change, and selecting the current language again sends no notice;
// a fresh Language then loads Deutsch, so the choice persists.
TEST_F(LanguageTest, SelectingAnotherLanguageSwitchesAtOnceAndIsRemembered) {
    write("English.ini", "[English]\nMain.stItem1=Archive\n");
    write("Deutsch.ini", "[Deutsch]\nMain.stItem1=Archivieren\n");
    m_language.load();
    int notices = 0;
    m_language.addChangeListener([&] { ++notices; });
    EXPECT_EQ(m_language.text("Main.stItem1"), "Archive");
    ASSERT_TRUE(m_language.select("Deutsch").ok());
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(m_language.text("Main.stItem1"), "Archivieren");
    ASSERT_TRUE(m_language.select("Deutsch").ok());
    EXPECT_EQ(notices, 1);
    Language restarted(m_program);
    restarted.load();
    EXPECT_EQ(restarted.name(), "Deutsch");
}

// Each argument goes in as text whatever its conversion: "%03d" with "7" gives "7", not "007";
// missing arguments become empty, a lone % stays, and %% becomes %.
TEST(Placeholders, AreFilledInOrderWhateverTheirType) {
    const struct {
        const char* format;
        std::vector<std::string> arguments;
        const char* expected;
    } cases[] = {
        {"Version %s", {"1.0.0"}, "Version 1.0.0"},
        {"%s MB of %s MB, %d discs", {"1,024", "4,482", "3"}, "1,024 MB of 4,482 MB, 3 discs"},
        {"Disc %03d, %I64d bytes, %.2f%%", {"7", "9", "1.50"}, "Disc 7, 9 bytes, 1.50%"},
        {"missing %s and %s", {"one"}, "missing one and "},
        {"50% off, 100%", {}, "50% off, 100%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fillPlaceholders(c.format, c.arguments), c.expected) << c.format;
    }
}

// INT64_MIN is included because its magnitude cannot be negated within int64.
TEST(Numbers, AreGroupedInThreesWithTheirSign) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234, "-1,234"},
        {-1234567, "-1,234,567"},
        {INT64_MIN, "-9,223,372,036,854,775,808"},
    };
    for (const auto& [number, text] : cases) {
        EXPECT_EQ(groupDigits(number), text);
    }
}

// Any part of a megabyte counts whole, so kMegabyteBytes + 1 gives 2; UINT64_MAX, which is 2^64 -
// 1, rounds up to 2^44 with 2^20-byte megabytes.
TEST(Numbers, MegabytesAreRoundedUp) {
    const std::pair<std::uint64_t, std::int64_t> cases[] = {
        {0, 0}, {1, 1}, {kMegabyteBytes, 1}, {kMegabyteBytes + 1, 2}, {UINT64_MAX, 17592186044416}};
    for (const auto& [bytes, megabytes] : cases) {
        EXPECT_EQ(megabytesRoundedUp(bytes), megabytes) << bytes;
    }
}

}  // namespace
}  // namespace lodestack::corvath
