/*
 * Checks the public write calls by comparing the exact bytes left in the file. Each test writes to
 * a folder named after itself, given() puts fixture bytes in place and bytes() reads them back.
 * The cases check that untouched lines, line ends and the mark survive, that awkward values read
 * back unchanged, that bad names or values leave the file alone, and that removals take every
 * case-insensitive match.
 */
#include <gtest/gtest.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/ini/ini.h"

namespace lodestack::ini {
namespace {

class IniWrite : public testing::Test {
protected:
    void given(std::string_view bytes) { ASSERT_TRUE(fs::writeFileAtomically(m_file, bytes).ok()); }
    std::string bytes() const { return fs::readFileBytes(m_file).value(); }
    // A folder per test name keeps one test's file from leaking into another's.
    void SetUp() override {
        const auto folder =
            fs::dataFolder() / testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::create_directories(folder);
        m_file = folder / "Setting.ini";
    }
    std::filesystem::path m_file;
};

constexpr std::string_view kOriginal =
    "; kept comment\r\n"
    "[General]\r\n"
    "  Language = English  \r\n"
    "odd line without equals\r\n"
    "Speed=4\r\n"
    "\r\n"
    "[Mail]\r\n"
    "Server=old\r\n";

// Each case restarts from kOriginal. The rewritten key keeps the file's spelling 'Language' but
// loses its padding. 'Copies' lands after Speed and before the blank line. The new section goes
// after the last line.
TEST_F(IniWrite, ChangesOnlyTheLineItMustTouch) {
    const struct {
        const char* name;
        const char* section;
        const char* key;
        const char* value;
        std::string_view expected;
    } cases[] = {
        {"existing key keeps its spelling", "general", "LANGUAGE", "Deutsch",
         "; kept comment\r\n[General]\r\nLanguage=Deutsch\r\nodd line without equals\r\n"
         "Speed=4\r\n\r\n[Mail]\r\nServer=old\r\n"},
        {"new key goes after the section's last line", "General", "Copies", "2",
         "; kept comment\r\n[General]\r\n  Language = English  \r\nodd line without equals\r\n"
         "Speed=4\r\nCopies=2\r\n\r\n[Mail]\r\nServer=old\r\n"},
        {"new section goes at the end", "Archive", "Verify", "true",
         "; kept comment\r\n[General]\r\n  Language = English  \r\nodd line without equals\r\n"
         "Speed=4\r\n\r\n[Mail]\r\nServer=old\r\n[Archive]\r\nVerify=true\r\n"},
    };
    for (const auto& c : cases) {
        given(kOriginal);
        ASSERT_TRUE(writeString(m_file, c.section, c.key, c.value).ok()) << c.name;
        EXPECT_EQ(bytes(), c.expected) << c.name;
    }
}

// The mark is kept, LF is used because no line has CR LF, and 'x=1' gains the line end it lacked
// before 'y=2' follows.
TEST_F(IniWrite, FollowsTheFilesLineEndsAndMark) {
    given("\xEF\xBB\xBF[A]\nx=1");
    ASSERT_TRUE(writeString(m_file, "A", "y", "2").ok());
    ASSERT_TRUE(writeString(m_file, "B", "z", "3").ok());
    EXPECT_EQ(bytes(), "\xEF\xBB\xBF[A]\nx=1\ny=2\n[B]\nz=3\n");
}

TEST_F(IniWrite, FirstWriteCreatesFileAndFolder) {
    const auto file = fs::dataFolder() / "Sub" / "Dir" / "TRAYBOT.reg";
    ASSERT_TRUE(writeString(file, "TRAYBOT", "Count", "3").ok());
    // With no lines to follow, new lines end in LF.
    EXPECT_EQ(fs::readFileBytes(file).value(), "[TRAYBOT]\nCount=3\n");
    EXPECT_EQ(readInt(file, "traybot", "count", 0), 3);
}

// The same key is rewritten each time, so at the end it appears once; quoting, padding, '=', ';',
// tabs and non-ASCII bytes must all survive the round trip.
TEST_F(IniWrite, ValuesReadBackExactlyAsWritten) {
    const char* values[] = {"plain",
                            "",
                            "  padded  ",
                            "\"quoted\"",
                            "\"",
                            "a=b;c",
                            "\tTab",
                            "\xC3\x84rger \xE2\x82\xAC",
                            "/path/with \"quote"};
    for (const char* value : values) {
        ASSERT_TRUE(writeString(m_file, "S", "K", value).ok()) << value;
        EXPECT_EQ(find(m_file, "S", "K"), value);
    }
    EXPECT_EQ(sectionKeys(m_file, "S"), std::vector<std::string>{"K"});
}

// Each case would write a line break or NUL, or a name that reads back as another key, header or
// comment; every write must fail and leave the bytes unchanged.
TEST_F(IniWrite, RefusesWhatWouldBreakTheFile) {
    given(kOriginal);
    const struct {
        const char* section;
        const char* key;
        std::string_view value;
    } cases[] = {
        {"General", "Key", "two\nlines"},
        {"General", "Key", "cr\r"},
        {"General", "Key", {"nul\0", 4}},
        {"General", "a=b", "v"},
        {"General", "[Fake]", "v"},
        {"General", ";comment", "v"},
        {"General", "", "v"},
        {"General", " padded", "v"},
        {"Bad]Section", "Key", "v"},
        {"Two\nLines", "Key", "v"},
        {"", "Key", "v"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(writeString(m_file, c.section, c.key, c.value).ok())
            << c.section << "/" << c.key;
    }
    EXPECT_EQ(bytes(), kOriginal);
}

TEST_F(IniWrite, AFileThatCannotBeReadIsNotReplaced) {
    // A link that points at itself cannot be read, yet could be renamed over.
    std::filesystem::create_symlink(m_file.filename(), m_file);
    EXPECT_FALSE(writeString(m_file, "A", "B", "C").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(m_file));

    const auto folder = m_file.parent_path() / "Folder.ini";
    std::filesystem::create_directory(folder);
    // A directory with the file's name also makes the write fail, and it stays a directory.
    EXPECT_FALSE(writeString(folder, "A", "B", "C").ok());
    EXPECT_TRUE(std::filesystem::is_directory(folder));
}

// removeKey takes 'k' and 'K' from both [A] and [a] but leaves [B] and the emptied [a] header.
// removeSection then drops both sections. Removing from an absent file succeeds without creating
// it.
TEST_F(IniWrite, RemovingTakesEveryOccurrence) {
    given("[A]\nk=1\nother=2\n[B]\nk=3\n[a]\nK=4\n");
    ASSERT_TRUE(removeKey(m_file, "A", "k").ok());
    EXPECT_EQ(bytes(), "[A]\nother=2\n[B]\nk=3\n[a]\n");
    EXPECT_EQ(find(m_file, "A", "k"), std::nullopt);

    ASSERT_TRUE(removeSection(m_file, "a").ok());
    EXPECT_EQ(bytes(), "[B]\nk=3\n");

    const auto absent = fs::dataFolder() / "never.ini";
    ASSERT_TRUE(removeKey(absent, "A", "k").ok());
    EXPECT_FALSE(std::filesystem::exists(absent));
}

}  // namespace
}  // namespace lodestack::ini
