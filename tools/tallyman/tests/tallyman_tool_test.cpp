// Runs the built tallyman on real folder trees, with a test window collecting its reports.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/report_window.h"
#include "tools/tallyman/segment_writer.h"
#include "tools/tallyman/tests/sqlite_rows.h"

namespace lodestack::tallyman {
namespace {

namespace fs = std::filesystem;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::IsEmpty;

using test_support::readFile;
using test_support::writeFile;

// UTF-16LE with its mark and CR LF after every line, for texts of U+0000..U+FFFF.
std::string utf16LeFile(const std::vector<std::string>& lines, bool bigEndian = false) {
    // The byte order mark is FF FE for little endian and FE FF for big endian. Every line is then
    // written as UTF-16 in that byte order.
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const std::string& line : lines) {
        std::u16string units;
        for (std::size_t i = 0; i < line.size();) {
            const auto lead = static_cast<unsigned char>(line[i]);
            // Decodes UTF-8 by the lead byte: below 0x80 is one byte, below 0xE0 is two, anything
            // else is three. For example, "é" is C3 A9: the lead gives 0x03, and (0x03 << 6) |
            // 0x29 = 0xE9.
            const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : lead & 0x0F;
            for (int k = 1; k < length; ++k) {
                code = (code << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3F);
            }
            // One unit per code point, which holds only for the U+0000..U+FFFF range named above.
            units.push_back(static_cast<char16_t>(code));
            i += length;
        }
        // CR LF follows every line, the last one included.
        units += u"\r\n";
        for (char16_t unit : units) {
            const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
            // € (U+20AC) becomes AC 20 in little endian and 20 AC in big endian.
            bytes += bigEndian ? std::string{high, low} : std::string{low, high};
        }
    }
    return bytes;
}

// Plain UTF-8 with LF line ends, with EF BB BF in front when mark is set.
std::string utf8File(const std::vector<std::string>& lines, bool mark) {
    std::string bytes = mark ? "\xEF\xBB\xBF" : "";
    for (const std::string& line : lines) {
        bytes += line + "\n";
    }
    return bytes;
}

class TallymanTool : public testing::Test {
public:
    void SetUp() override {
        // The process id keeps parallel runs from sharing folders. It also keeps their window
        // titles apart, and run() passes the title as --caller.
        m_root = fs::temp_directory_path() / ("tallyman-tool-" + std::to_string(getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root / "target");
        m_src = (m_root / "src").string();
        m_target = (m_root / "target").string();
        m_title = "Archive job " + std::to_string(getpid());
        m_window = std::make_unique<test_support::ReportWindow>(m_title);
        ASSERT_TRUE(m_window->isOpen());
        // JST-9 is nine hours east of UTC. The FileDateTime check relies on it: a write time of
        // 23:30 UTC is expected as 08:30 the next day.
        setenv("TZ", "JST-9", 1);
    }

    void TearDown() override {
        // Every report, also of tests that do not look at them, comes from tallyman
        // and has no key.
        for (const test_support::ToolReport& report :
             m_window ? m_window->reports() : std::vector<test_support::ToolReport>{}) {
            EXPECT_EQ(report.sender, "Tallyman.exe") << report;
            EXPECT_EQ(report.key, "") << report;
        }
        m_window.reset();
        fs::remove_all(m_root);
    }

    // The exit code as the program returned it (an 8-bit status read as signed).
    int run(std::vector<std::string> args, bool withCaller = true) {
        if (withCaller) {
            // --caller and the window title go in front of the other arguments.
            args.insert(args.begin(), {"--caller", m_title});
        }
        const test_support::ProgramRun program = test_support::runProgram("tallyman", args);
        EXPECT_NE(program.exitCode, -1) << "tallyman ended by a signal";
        // The exit code wraps as a signed 8-bit value: a status of 255 reads as -1 and 254 as -2,
        // the values the tests expect for refused and failed plans.
        return static_cast<signed char>(program.exitCode);
    }

    int plan(const std::string& jobFileBytes, bool withCaller = true) {
        // The job file goes in m_root rather than the target, so targetFiles() never lists it. Its
        // name follows the title the job lines use.
        const std::string jobFile = (m_root / "20100506140309-Backup.txt").string();
        test_support::writeFile(jobFile, jobFileBytes);
        return run({"--target", m_target, "--source", jobFile}, withCaller);
    }

    // "item value" of every report since the last forgetReports().
    std::vector<std::string> reports() const {
        const auto all = m_window->reports();
        std::vector<std::string> texts;
        // Starts at m_reportsFrom, so each case in a loop sees only its own reports.
        for (std::size_t i = m_reportsFrom; i < all.size(); ++i) {
            texts.push_back(all[i].item + " " + all[i].value);
        }
        return texts;
    }
    void forgetReports() { m_reportsFrom = m_window->reports().size(); }

    // "value: value2" of every "Error" report: what was refused and why.
    std::vector<std::string> errors() const {
        // Unlike reports(), this ignores forgetReports() and looks at every report since the
        // window opened.
        std::vector<std::string> texts;
        for (const auto& report : m_window->reports()) {
            if (report.item == "Error") {
                texts.push_back(report.value + ": " + report.value2);
            }
        }
        return texts;
    }

    std::vector<std::string> targetFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_target)) {
            names.push_back(entry.path().filename().string());
        }
        // Sorted, so expectations do not depend on the order in which the directory is read.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The lines the archive driver writes, with the given sources and switches.
    std::vector<std::string> jobLines(const std::string& discSize, bool split,
                                      const std::vector<std::string>& sources) const {
        std::vector<std::string> lines = {"DiscTitle = 20100506140309-Backup",
                                          "Label = 20100506140309-Backup", "Disc = DVD",
                                          "Speed = MAX", "DiscSize = " + discSize};
        if (split) {
            // Splitting is switched on with both thresholds set to 0.
            lines.insert(lines.end(),
                         {"SplitFile = YES", "FileLessNoSplit = 0", "DiscSpaceLessNoSplit = 0"});
        } else {
            lines.push_back("SplitFile = NO");
        }
        // These lines ask for an index database named after the title, to be added to each disc.
        lines.insert(lines.end(), {"IndexFile = YES", "IndexFileName = 20100506140309-Backup.db",
                                   "AddIndexFile = YES", "Option = Verify", "FileSystem = UDF"});
        for (const std::string& source : sources) {
            lines.push_back("ArchivePath = " + source);
        }
        return lines;
    }

    fs::path m_root;
    std::string m_src, m_target, m_title;
    std::unique_ptr<test_support::ReportWindow> m_window;
    std::size_t m_reportsFrom = 0;
};

TEST_F(TallymanTool, ArchiveJobGivesDiscListsSegmentsIndexAndReports) {
    const std::string big(40, 'B');
    writeFile(m_src + "/docs/a.txt", "0123456789");
    writeFile(m_src + "/docs/sub/b.txt", "abcde");
    writeFile(m_src + "/big.iso", big.substr(0, 15) + std::string(25, 'C'));
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1273188600, 0}};  // 2010-05-06 23:30 UTC
    utimensat(AT_FDCWD, (m_src + "/docs/a.txt").c_str(), times, 0);

    const int exitCode =
        plan(utf16LeFile(jobLines("30", true, {m_src + "/docs", m_src + "/big.iso"})));

    // 5 + 10 + 40 bytes on 30-byte discs give two disc lists, and the exit code here is 2. In the
    // other tests a plan of one disc likewise gives 1.
    EXPECT_EQ(exitCode, 2);
    // The on-disc path is the source path without its leading "/".
    const std::string dest = m_src.substr(1);
    const std::string hash = hashText(sourceHash(m_src + "/big.iso"));
    const std::string seg1 = m_target + "/big.iso." + hash + ".001";
    // The last segment carries ".end", and both segment names carry hashText(sourceHash(...)) of
    // the source.
    const std::string seg2 = m_target + "/big.iso." + hash + ".002.end";
    const std::string list1 = m_target + "/20100506140309-Backup001.txt";
    const std::string list2 = m_target + "/20100506140309-Backup002.txt";
    const std::string db = m_target + "/20100506140309-Backup.db";
    // sub/b.txt is reported before a.txt because folders sort before files. The split of big.iso
    // comes after the two files; disc 1 holds 5 + 10 + 15 = 30 bytes, and the remaining 25 go to
    // disc 2.
    EXPECT_THAT(reports(),
                ElementsAre("File " + m_src + "/docs/sub/b.txt", "File " + m_src + "/docs/a.txt",
                            "Split " + seg1, "Text " + list1, "File " + seg1, "Split " + seg2,
                            "File " + seg2, "Text " + list2, "End "));
    const std::vector<std::string> header = {"Disc = DVD", "Speed = MAX", "Option = Verify",
                                             "FileSystem = UDF"};
    // Each list gets the title with "-001" or "-002" as its label and keeps only the Disc, Speed,
    // Option and FileSystem lines of the job.
    std::vector<std::string> disc1 = {"Label = 20100506140309-Backup-001"};
    disc1.insert(disc1.end(), header.begin(), header.end());
    disc1.insert(disc1.end(),
                 {"DATA=" + dest + "/docs/sub/b.txt<" + m_src + "/docs/sub/b.txt",
                  "DATA=" + dest + "/docs/a.txt<" + m_src + "/docs/a.txt",
                  "DATA=" + dest + "/big.iso.001<" + seg1, "DATA=20100506140309-Backup.db<" + db});
    std::vector<std::string> disc2 = {"Label = 20100506140309-Backup-002"};
    disc2.insert(disc2.end(), header.begin(), header.end());
    disc2.insert(disc2.end(), {"DATA=" + dest + "/big.iso.002.end<" + seg2,
                               "DATA=20100506140309-Backup.db<" + db});
    EXPECT_EQ(readFile(list1), utf16LeFile(disc1));
    EXPECT_EQ(readFile(list2), utf16LeFile(disc2));
    // The first segment holds the first 15 bytes, which are all 'B', and the second holds the 25
    // 'C' bytes, so the contents prove where the cut fell.
    EXPECT_EQ(readFile(seg1), big.substr(0, 15));
    EXPECT_EQ(readFile(seg2), std::string(25, 'C'));
    // Segments get their own rows with their own sizes and disc numbers. Their type comes from
    // "iso" even though the segment names end in a number.
    EXPECT_THAT(
        query(db,
              "select row_num, FilePath, FileName, FileType, FileSize, DiscIndex "
              "from FileInfo order by row_num"),
        ElementsAre("1|" + dest + "/docs/sub|b.txt|txt|5|1", "2|" + dest + "/docs|a.txt|txt|10|1",
                    "3|" + dest + "|big.iso.001|iso|15|1",
                    "4|" + dest + "|big.iso.002.end|iso|25|2"));
    EXPECT_THAT(query(db, "select FileDateTime from FileInfo where row_num = 2"),
                ElementsAre("2010-05-07 08:30:00"));
    // The JobInfo table exists but stays empty.
    EXPECT_THAT(query(db, "select count(*) from JobInfo"), ElementsAre("0"));
}

TEST_F(TallymanTool, EveryInputEncodingReadsToTheSamePlan) {
    writeFile(m_src + "/Ünïcode €.txt", "x");
    const std::vector<std::string> lines = jobLines("4700372992", false, {m_src});
    const std::vector<std::pair<const char*, std::string>> encodings = {
        {"UTF-16LE", utf16LeFile(lines)},
        {"UTF-16BE", utf16LeFile(lines, true)},
        {"UTF-8 with mark", utf8File(lines, true)},
        {"no mark", utf8File(lines, false)},
    };
    std::string firstList;
    for (const auto& [name, bytes] : encodings) {
        SCOPED_TRACE(name);
        EXPECT_EQ(plan(bytes), 1);
        const std::string list = readFile(m_target + "/20100506140309-Backup001.txt");
        // The substring skips the 2-byte mark and keeps 26 bytes, the 13 UTF-16 units of "Ünïcode
        // €.txt" without its CR LF.
        EXPECT_NE(list.find(utf16LeFile({"Ünïcode €.txt"}).substr(2, 26)), std::string::npos);
        // The first encoding's list becomes the reference. Each plan rewrites the same list file.
        if (firstList.empty()) {
            firstList = list;
        }
        EXPECT_EQ(list, firstList);
    }
}

// prepare, when set, runs on the fixture before the plan. targetFiles is compared in sorted order,
// as targetFiles() returns it.
struct ExitCase {
    const char* name;
    std::vector<std::string> lines;
    std::function<void(TallymanTool&)> prepare;
    int exitCode;
    std::vector<std::string> targetFiles;
};

TEST_F(TallymanTool, ExitCodesAndWhatIsLeftInTheTarget) {
    writeFile(m_src + "/f/small.txt", "12345");
    writeFile(m_src + "/f/large.bin", std::string(50, 'L'));
    const std::string small = "ArchivePath = " + m_src + "/f/small.txt";
    const std::string large = "ArchivePath = " + m_src + "/f/large.bin";
    // A one-disc plan exits 1. A file that no disc can hold exits -1, and refused or empty inputs
    // exit 0.
    const std::vector<ExitCase> cases = {
        {"title, size and one small source only",
         {"DiscTitle = X", "DiscSize = 3000000000", small},
         {},
         1,
         {"X001.txt"}},
        {"split off and a file larger than a disc",
         {"DiscTitle = X", "DiscSize = 10", "SplitFile = NO", large},
         {},
         -1,
         {}},
        {"disc size 0 with splitting off", {"DiscTitle = X", "DiscSize = 0", small}, {}, -1, {}},
        {"disc size 0 with splitting on",
         {"DiscTitle = X", "DiscSize = 0", "SplitFile = YES", small},
         {},
         0,
         {}},
        {"a file below the split threshold never fits",
         {"DiscTitle = X", "DiscSize = 10", "SplitFile = YES", "FileLessNoSplit = 100", large},
         {},
         -1,
         {}},
        {"no title", {"DiscSize = 100", small}, {}, 0, {}},
        {"no source that exists",
         {"DiscTitle = X", "DiscSize = 100", "ArchivePath = /no/such/path"},
         {},
         0,
         {}},
        {"index that cannot be opened",
         {"DiscTitle = X", "DiscSize = 100", "IndexFile = YES", "IndexFileName = X.db", small},
         [](TallymanTool& t) { fs::create_directory(t.m_target + "/X.db"); },
         0,
         {"X.db"}},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is recreated empty for each case, so nothing one case writes is seen by the
        // next.
        fs::remove_all(m_target);
        fs::create_directories(m_target);
        forgetReports();
        if (c.prepare) {
            c.prepare(*this);
        }
        EXPECT_EQ(plan(utf16LeFile(c.lines)), c.exitCode);
        EXPECT_THAT(targetFiles(), ElementsAreArray(c.targetFiles));
        ASSERT_FALSE(reports().empty());
        // The "End" report comes last in every case, whatever the exit code.
        EXPECT_EQ(reports().back(), "End ");
    }
}

TEST_F(TallymanTool, MissingInputGivesOnlyTheEndReport) {
    writeFile(m_src + "/job.txt",
              utf16LeFile({"DiscTitle = X", "DiscSize = 9", "ArchivePath = " + m_src}));
    // A missing job file, a missing target and a missing --target all end with 0 and nothing but
    // "End".
    EXPECT_EQ(run({"--target", m_target, "--source", m_src + "/none.txt"}), 0);
    EXPECT_EQ(run({"--target", m_target + "/none", "--source", m_src + "/job.txt"}), 0);
    EXPECT_EQ(run({"--source", m_src + "/job.txt"}), 0);
    ASSERT_EQ(::mkfifo((m_src + "/pipe.txt").c_str(), 0600), 0);  // no writer: never ends
    // The fifo has no writer, and the run still ends with 0 and only "End".
    EXPECT_EQ(run({"--target", m_target, "--source", m_src + "/pipe.txt"}), 0);
    EXPECT_THAT(reports(), ElementsAre("End ", "End ", "End ", "End "));
    EXPECT_THAT(targetFiles(), IsEmpty());
}

TEST_F(TallymanTool, FailedSplitReportsTheSourceBeforeEnd) {
    writeFile(m_src + "/large.bin", std::string(50, 'L'));
    const std::string hash = hashText(sourceHash(m_src + "/large.bin"));
    // 50 bytes on 20-byte discs need a second segment named ".002". A folder already sitting at
    // that name makes writing it fail after the first disc list and segment are done.
    fs::create_directory(m_target + "/large.bin." + hash + ".002");
    EXPECT_EQ(plan(utf16LeFile({"DiscTitle = X", "DiscSize = 20", "SplitFile = YES",
                                "ArchivePath = " + m_src + "/large.bin"})),
              -2);
    const std::string seg1 = m_target + "/large.bin." + hash + ".001";
    EXPECT_THAT(reports(), ElementsAre("Split " + seg1, "Text " + m_target + "/X001.txt",
                                       "File " + seg1, "Error " + m_src + "/large.bin", "End "));
    EXPECT_THAT(targetFiles(), ElementsAre("X001.txt", "large.bin." + hash + ".001",
                                           "large.bin." + hash + ".002"));
    EXPECT_THAT(errors(),
                ElementsAre(testing::StartsWith(m_src + "/large.bin: cannot replace " + m_target +
                                                "/large.bin." + hash + ".002")));
}

TEST_F(TallymanTool, DiscSizeOfNothingIsNamed) {
    writeFile(m_src + "/a", "1");
    // A negative disc size is refused with exit 0 and writes nothing.
    EXPECT_EQ(plan(utf16LeFile(jobLines("-5242880", true, {m_src}))), 0);
    EXPECT_THAT(errors(), ElementsAre("DiscSize = -5242880: a disc must hold more than 0 bytes"));
    EXPECT_THAT(targetFiles(), IsEmpty());
}

TEST_F(TallymanTool, FolderPathOverTheLimitIsNamedWithTheLimit) {
    fs::create_directories(m_src);
    const std::string deep = test_support::makeDeepTree(m_src);
    const int exitCode = plan(utf16LeFile(jobLines("100000", false, {m_src})));
    const std::vector<std::string> refused = errors();
    // The deep tree is removed before any ASSERT can end the test early.
    test_support::removeDeepTree(m_src);
    EXPECT_EQ(exitCode, -1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_THAT(refused[0], testing::EndsWith(": path longer than 4095 bytes"));
    // The refused path is a prefix of the deep path, so the refusal names where the limit was
    // crossed.
    EXPECT_TRUE(deep.starts_with(refused[0].substr(0, refused[0].find(':'))));
}

TEST_F(TallymanTool, NamesThatWouldLeaveTheTargetAreRefused) {
    writeFile(m_src + "/a", "1");
    const struct {
        std::string line;
        std::string refused;
    } cases[] = {
        {"DiscTitle = ../escaped", "DiscTitle = ../escaped"},
        {"DiscTitle = sub/X", "DiscTitle = sub/X"},
        {"IndexFileName = ../escaped.db", "IndexFileName = ../escaped.db"},
        {"IndexFileName = ..", "IndexFileName = .."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        forgetReports();
        // c.line comes after a valid line with the same key, and the error names c.line, so the
        // later value is the one that is checked.
        std::vector<std::string> lines = {
            "DiscTitle = X",        "DiscSize = 10", "IndexFile = YES",
            "IndexFileName = X.db", c.line,          "ArchivePath = " + m_src};
        EXPECT_EQ(plan(utf16LeFile(lines)), 0);
        EXPECT_THAT(reports(), ElementsAre("Error " + c.refused, "End "));
        EXPECT_THAT(targetFiles(), IsEmpty());
        // Nothing may land in m_root, the parent of the target, which is where the ".." names
        // would lead.
        EXPECT_FALSE(fs::exists(m_root / "escaped001.txt"));
        EXPECT_FALSE(fs::exists(m_root / "escaped.db"));
    }
}

TEST_F(TallymanTool, FileNoDiscCanHoldIsRefusedBeforeAnythingIsWritten) {
    // 254 bytes here, but 128 characters above U+00FF take 257 bytes on the disc.
    std::string wideName = "ab";
    // "ab" plus 126 two-byte characters is 2 + 252 = 254 bytes of UTF-8, 128 characters in all.
    for (int i = 0; i < 126; ++i) {
        wideName += "\xC4\x80";  // U+0100
    }
    const std::string tooLong = m_src + "/" + wideName;
    writeFile(m_src + "/a", "1");
    writeFile(tooLong, "2");
    EXPECT_EQ(plan(utf16LeFile(jobLines("100", true, {m_src}))), -1);
    // The refusal comes before any list, segment or index is written. Only the error and "End" are
    // reported.
    EXPECT_THAT(reports(), ElementsAre("Error " + tooLong, "End "));
    EXPECT_THAT(targetFiles(), IsEmpty());
}

TEST_F(TallymanTool, IndexThatCannotBeWrittenStopsThePlanWithAnError) {
    for (int i = 0; i < 300; ++i) {
        writeFile(m_src + "/file with a long name to fill the index " + std::to_string(i), "1");
    }
    int exitCode = 0;
    {
        const test_support::FileSizeLimit limit(24 *
                                                1024);  // the empty tables fit; the rows do not
        exitCode = plan(utf16LeFile(jobLines("1000000", false, {m_src})));
    }
    EXPECT_EQ(exitCode, -2);
    const std::vector<std::string> all = reports();
    ASSERT_GE(all.size(), 2u);
    // The index error is the last report before "End".
    EXPECT_EQ(all[all.size() - 2], "Error " + m_target + "/20100506140309-Backup.db");
    EXPECT_EQ(all.back(), "End ");
    // No "Text" report means no disc list was written after the index failed.
    EXPECT_THAT(all, testing::Not(testing::Contains(testing::StartsWith("Text "))));
}

TEST_F(TallymanTool, WithoutCallerThePlanIsMadeSilently) {
    writeFile(m_src + "/a", "1");
    EXPECT_EQ(
        plan(utf16LeFile({"DiscTitle = X", "DiscSize = 10", "ArchivePath = " + m_src}), false), 1);
    EXPECT_THAT(targetFiles(), ElementsAre("X001.txt"));
    EXPECT_THAT(reports(), IsEmpty());
}

}  // namespace
}  // namespace lodestack::tallyman
