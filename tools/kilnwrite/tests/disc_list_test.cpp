/*
 * Tests how a disc list is read. settingsOf feeds lines one by one through applyDiscListLine into
 * a fresh DiscList and keeps only its settings. DiscTreeTest builds a small source folder under
 * the data folder, then lets entriesOf push DATA values into a FileTree and flatten
 * tree.entries(0) into sorted (disc path, source) pairs. The last test writes a real UTF-16LE file
 * and checks that readDiscList gives the same settings and tree as the single-line calls.
 */
#include "tools/kilnwrite/disc_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/fs/file_io.h"
#include "platform/fs/folders.h"
#include "platform/text/text.h"

namespace lodestack::kilnwrite {
namespace {

namespace fsys = std::filesystem;
using media::DiscClass;

// Only the settings come back. Whatever the lines add to the tree is dropped with the list.
DiscListSettings settingsOf(const std::vector<std::string>& lines) {
    DiscList list;
    for (const std::string& line : lines) {
        applyDiscListLine(list, line);
    }
    return list.settings;
}

TEST(DiscListSettings, DefaultsWhenTheListSaysNothing) {
    const DiscListSettings s = settingsOf({});
    EXPECT_EQ(s.selectedType, DiscClass::Dvd);
    EXPECT_FALSE(s.speedText);
    EXPECT_FALSE(s.label);
    EXPECT_FALSE(s.emulate);
    EXPECT_TRUE(s.burn);
    EXPECT_FALSE(s.verify);
    EXPECT_EQ(s.fileSystem, FileSystem::Udf);
    EXPECT_EQ(s.isoLevelCode, 12);
    EXPECT_EQ(s.udfRevisionCode, 0);
}

// Key and value matching ignore case and blanks around the "=". The expected BdDl and "4x" show
// that an unknown value ("floppy"), an unknown key, an empty value ("Disc="), an empty key ("=CD")
// and a line without "=" leave earlier settings as they were. Option=Emulate turns burn off, and a
// later EmulateBurn turns it back on.
TEST(DiscListSettings, KeysAndChoicesIgnoreCaseAndLaterLinesWin) {
    const DiscListSettings s = settingsOf(
        {"  disc = bd dl ", "DISC=floppy", "speed=8X", "Speed = 4x", "title=First", "Label=Second",
         "option=verify", "Option=Emulate", "Colour=blue", "Disc=", "=CD", "x"});
    EXPECT_EQ(s.selectedType, DiscClass::BdDl);
    EXPECT_EQ(s.speedText, "4x");
    EXPECT_EQ(s.label, "Second");
    EXPECT_TRUE(s.verify);
    EXPECT_TRUE(s.emulate);
    EXPECT_FALSE(s.burn);
    EXPECT_TRUE(settingsOf({"Option=Emulate", "Option=EmulateBurn"}).burn);
}

// Unlike the other keys the switch is read by the planner's rule: both must agree on
// whether the disc's room holds a checksum list.
TEST(DiscListSettings, ChecksumSwitchFollowsThePlannersRule) {
    // Unlike the other keys, the key "Checksums", the value "YES" and the blanks around "=" must
    // match exactly. Only a leading blank and a trailing carriage return are tolerated, and a
    // later "NO" switches it off again.
    const struct {
        std::vector<std::string> lines;
        bool on;
    } cases[] = {
        {{}, false},
        {{"Checksums = YES"}, true},
        {{" Checksums = YES\r"}, true},
        {{"Checksums = YES", "Checksums = NO"}, false},
        {{"checksums = yes"}, false},
        {{"Checksums=YES"}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settingsOf(c.lines).checksums, c.on) << ::testing::PrintToString(c.lines);
    }
}

struct FileSystemCase {
    const char* value;
    image::FileSystemKind kind;
    image::UdfRevision revision;
};

TEST(DiscListSettings, FileSystemValuesGiveTheirImageKinds) {
    using K = image::FileSystemKind;
    using R = image::UdfRevision;
    // "iso9660" with no level gives level 2. UDF with no revision, or with an unlisted one such as
    // "3.0", gives R102, and the non-UDF kinds also report R102.
    const FileSystemCase cases[] = {
        {"ISO9660 Level 1", K::Iso9660L1, R::R102},
        {"iso9660", K::Iso9660L2, R::R102},
        {"ISO9660 Level 2", K::Iso9660L2, R::R102},
        {"Joliet", K::Iso9660L2Joliet, R::R102},
        {"ISO9660+Joliet", K::Iso9660L2Joliet, R::R102},
        {"UDF", K::Udf, R::R102},
        {"UDF 1.5", K::Udf, R::R150},
        {"udf 2.01", K::Udf, R::R201},
        {"UDF 2.50", K::Udf, R::R250},
        {"UDF 2.6", K::Udf, R::R260},
        {"UDF 3.0", K::Udf, R::R102},
    };
    for (const FileSystemCase& c : cases) {
        const image::ImageOptions options =
            imageOptionsOf(settingsOf({std::string("FileSystem=") + c.value}));
        EXPECT_EQ(options.kind, c.kind) << c.value;
        EXPECT_EQ(options.udfRevision, c.revision) << c.value;
    }
}

class DiscTreeTest : public ::testing::Test {
protected:
    // Sets up two files whose names differ only in case, and a symbolic link inside Photos
    // pointing at notes.txt, for the link and case tests below.
    void SetUp() override {
        m_root = fs::dataFolder() / "src";
        fsys::create_directories(m_root / "Photos" / "2023");
        ASSERT_TRUE(fs::writeFileAtomically(m_root / "Photos" / "a.jpg", "aaa"));
        ASSERT_TRUE(fs::writeFileAtomically(m_root / "Photos" / "2023" / "b.jpg", "bb"));
        ASSERT_TRUE(fs::writeFileAtomically(m_root / "notes.txt", "n"));
        ASSERT_TRUE(fs::writeFileAtomically(m_root / "Notes.txt", "N"));
        fsys::create_symlink(m_root / "notes.txt", m_root / "Photos" / "link.txt");
    }

    std::vector<std::pair<std::string, std::string>> entriesOf(
        const std::vector<std::string>& values) {
        FileTree tree;
        for (const std::string& value : values) {
            tree.addDataValue(value);
        }
        // gtest builds the streamed message only when the expectation fails, so problem() is
        // dereferenced only when a problem is set.
        EXPECT_FALSE(tree.problem()) << tree.problem()->path << ": " << tree.problem()->reason;
        std::vector<std::pair<std::string, std::string>> out;
        for (const image::TreeEntry& entry : tree.entries(0)) {
            // Folders get a trailing "/" so they never compare equal to a file of the same path. A
            // folder made without a source carries an empty source string.
            out.emplace_back(entry.discPath + (entry.isFolder ? "/" : ""), entry.source);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string src(const std::string& relative) const { return (m_root / relative).string(); }

    fsys::path m_root;
};

// The link inside Photos is left out silently when the whole folder is carried, unlike a link
// named directly on a line, which is a problem in the test below.
TEST_F(DiscTreeTest, FolderSourceBringsItsWholeContentButNoLinks) {
    const auto entries = entriesOf({"home/Photos<" + src("Photos")});
    const std::vector<std::pair<std::string, std::string>> expected{
        {"home/Photos/", src("Photos")},
        {"home/Photos/2023/", src("Photos/2023")},
        {"home/Photos/2023/b.jpg", src("Photos/2023/b.jpg")},
        {"home/Photos/a.jpg", src("Photos/a.jpg")},
    };
    EXPECT_EQ(entries, expected);
}

TEST_F(DiscTreeTest, NamesDifferingInCaseStayTwoFiles) {
    const auto entries =
        entriesOf({"d/notes.txt<" + src("notes.txt"), "d/Notes.txt<" + src("Notes.txt")});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].first, "d/Notes.txt");
    EXPECT_EQ(entries[1].first, "d/notes.txt");
}

TEST_F(DiscTreeTest, LinesThatNameNoPathAreIgnored) {
    // Covers a line without "<", an empty destination, an empty source, and a destination that is
    // only "/". All of these add nothing and raise no problem.
    EXPECT_TRUE(entriesOf({"no-separator", "<" + src("notes.txt"), "d/x<", "/<" + src("notes.txt")})
                    .empty());
}

TEST_F(DiscTreeTest, MissingSourceGivesAnEmptyFolderOnlyInTheFolderForm) {
    // The folder form ends both sides with "/". The leading "/" of the destination is dropped from
    // the disc path, and the missing source gives an empty folder with an empty source.
    const auto entries = entriesOf({"/empty/dir/<" + src("missing") + "/"});
    const std::vector<std::pair<std::string, std::string>> expected{{"empty/dir/", ""}};
    EXPECT_EQ(entries, expected);
}

// Covers a missing file, a missing source without the trailing slash, a link named directly, two
// files on one disc path (naming the second source), a path under an existing file (naming the
// disc path), and a 256-character name (naming the disc path).
TEST_F(DiscTreeTest, LineThatCannotBeCarriedIsAProblemNamingItAndEndsTheTree) {
    const struct {
        std::string value;
        std::string named;
    } cases[] = {
        {"d/x<" + src("missing"), src("missing")},
        {"/other/<" + src("missing"), src("missing")},  // not the folder form: no slash after
        {"d/l<" + src("Photos/link.txt"), src("Photos/link.txt")},
        {"d/n<" + src("notes.txt") + "\nd/n<" + src("Notes.txt"), src("Notes.txt")},
        {"d/n<" + src("notes.txt") + "\nd/n/x<" + src("Notes.txt"), "d/n/x"},
        {"d/" + std::string(256, 'n') + "<" + src("notes.txt"), "d/" + std::string(256, 'n')},
    };
    for (const auto& c : cases) {
        FileTree tree;
        std::string_view rest = c.value;
        // Feeds each "\n"-separated part as its own line. When no newline is left, substr(0, npos)
        // takes the rest and the loop ends on an empty view.
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            tree.addDataValue(rest.substr(0, end));
            rest = end == std::string_view::npos ? "" : rest.substr(end + 1);
        }
        tree.addDataValue("d/later<" + src("notes.txt"));  // ignored after the problem
        ASSERT_TRUE(tree.problem()) << c.value;
        EXPECT_EQ(tree.problem()->path, c.named);
        // The two-line cases keep the entry from their first line, while the single-line cases
        // keep none.
        EXPECT_EQ(tree.entries(0).size(), c.value.find('\n') == std::string::npos ? 0u : 1u)
            << c.value;
    }
}

TEST_F(DiscTreeTest, BlankAtEitherEndOfANameSurvivesTheLine) {
    ASSERT_TRUE(fs::writeFileAtomically(m_root / " padded ", "p"));
    // Both sides are passed in their line-safe escaped form, and the disc path comes back with its
    // blank at each end intact.
    const auto entries = entriesOf(
        {text::escapeLineSafePath("d/ padded ") + "<" + text::escapeLineSafePath(src(" padded "))});
    const std::vector<std::pair<std::string, std::string>> expected{
        {"d/ padded ", src(" padded ")}};
    EXPECT_EQ(entries, expected);
}

// A hundred thousand names in one folder, each looked up among the others.
TEST_F(DiscTreeTest, ManyFilesInOneFolderAreAllKept) {
    FileTree tree;
    // The same escaped source is reused for every line. Only the disc names differ, so any
    // duplicate check has to compare all 100,000 names in the folder.
    const std::string source = text::escapeLineSafePath(src("notes.txt"));
    for (int i = 0; i < 100'000; ++i) {
        tree.addDataValue("d/f" + std::to_string(i) + "<" + source);
    }
    EXPECT_FALSE(tree.problem());
    EXPECT_EQ(tree.entries(0).size(), 100'000u);
}

TEST_F(DiscTreeTest, LineSafePathsAreDecodedAndBadNamesEscapedOnTheDisc) {
    // The name contains "<", "%", a newline and the byte 0xff, so it can only be passed in escaped
    // form.
    const std::string odd = std::string("we<ird%\n\xff") + ".txt";
    ASSERT_TRUE(fs::writeFileAtomically(m_root / odd, "odd"));
    const std::string escapedSource = text::escapeLineSafePath(src(odd));
    const std::string escapedDest = text::escapeLineSafePath("d/" + odd);
    const auto entries = entriesOf({escapedDest + "<" + escapedSource});
    ASSERT_EQ(entries.size(), 1u);
    // The disc path has its invalid UTF-8 escaped, while the source keeps the raw name so the file
    // can still be opened.
    EXPECT_EQ(entries[0].first, "d/" + text::escapeInvalidUtf8(odd));
    EXPECT_EQ(entries[0].second, src(odd));
}

TEST(DiscListFile, Utf16ListReadsToTheSameSettingsAndTree) {
    const auto folder = fs::dataFolder();
    fsys::create_directories(folder);
    ASSERT_TRUE(fs::writeFileAtomically(folder / "f.txt", "x"));
    const std::vector<std::string> lines{"Disc=CD", "Label=Ü-Disc",
                                         "DATA=d/f.txt<" + (folder / "f.txt").string()};
    // The non-ASCII label comes back equal to the UTF-8 literal, which checks the UTF-16 decoding.
    // A missing list file yields no list at all.
    ASSERT_TRUE(text::writeUtf16LeLines(folder / "list.txt", lines));
    auto list = readDiscList(folder / "list.txt");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->settings.selectedType, DiscClass::Cd);
    EXPECT_EQ(list->settings.label, "Ü-Disc");
    EXPECT_EQ(list->tree.entries(0).size(), 1u);
    EXPECT_FALSE(readDiscList(folder / "none.txt"));
}

}  // namespace
}  // namespace lodestack::kilnwrite
