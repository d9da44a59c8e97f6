// The free-space check, run in process with the free space answered by the test.
#include <gtest/gtest.h>

#include <filesystem>

#include "tools/unspool/tests/unspool_fixture.h"
#include "tools/unspool/unspool_run.h"

namespace lodestack::unspool::testing {
namespace {

namespace fsys = std::filesystem;

// Keeps the persistent fields as the report record does.
class RecordingChannel : public ReportChannel {
public:
    // setKey and setValue change only the stored fields; nothing is recorded until the next
    // report.
    void setKey(std::string key) override { m_key = std::move(key); }
    void setValue(std::string value) override { m_value = std::move(value); }
    void report(std::optional<std::string> key, std::optional<std::string> item,
                std::optional<std::string> value, std::optional<std::string> value2) override {
        // A field left empty in a report takes the stored value. Each recorded Report therefore
        // holds all four fields as the record would carry them.
        m_key = key.value_or(m_key);
        m_item = item.value_or(m_item);
        m_value = value.value_or(m_value);
        m_value2 = value2.value_or(m_value2);
        sent.push_back({m_key, m_item, m_value, m_value2});
    }
    std::vector<Report> sent;

private:
    std::string m_key, m_item, m_value, m_value2;
};

class StringConsole : public Console {
public:
    // Keeps every console line so that tests can search the whole output.
    void print(std::string_view text) override { output += text; }
    std::string output;
};

class FixedFreeSpace : public FreeSpace {
public:
    // Remembers which folder was asked about and answers with the preset byte count, whatever the
    // folder.
    std::uint64_t freeBytes(const std::string& folder) override {
        askedFor = folder;
        return bytes;
    }
    std::uint64_t bytes = 0;
    std::string askedFor;
};

class DiskSpaceTest : public UnspoolTest {
protected:
    // Runs unspool in process with these ports, so the test can answer the free space itself. Each
    // call gets a new channel, but the console is shared, so its output builds up over calls.
    std::vector<Report> restoreWith(std::uint64_t freeBytes, const std::string& mode) {
        m_space.bytes = freeBytes;
        RecordingChannel channel;
        const UnspoolPorts ports{openDiscDrive, m_space, channel, m_console};
        const auto description = writeDescription(describe(mode, m_target, "OverWrite"));
        runUnspool(
            tools::CommandLine::parse(
                {"unspool", "--source", description.string(), "--target", deviceId()}, kOptions),
            ports);
        return channel.sent;
    }

    fsys::path m_target = m_work / "restore";
    FixedFreeSpace m_space;
    StringConsole m_console;
};

// The disc holds 5 bytes ("alpha"). Free space of exactly 5 + kSpaceReserve counts as full; one
// byte more is enough. So the space needed must be strictly greater than the file sizes plus the
// reserve.
TEST_F(DiskSpaceTest, TenMiBMoreThanTheFilesAreNeeded) {
    m_target = m_work / "restore";
    insertDisc({{"top/a.txt", "alpha"}});

    const auto full = restoreWith(5 + kSpaceReserve, "SpecialPath");
    // A full disk stops the run after the Label: DiskFull is the only other report, and no folder
    // is made.
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full[0].item, "Label");
    EXPECT_EQ(full[1], (Report{"", "DiskFull", "", ""}));
    // The free space is asked of the restore folder itself.
    EXPECT_EQ(m_space.askedFor, m_target.string());
    EXPECT_FALSE(fsys::exists(m_target / "top"));
    EXPECT_NE(m_console.output.find("Copy Files: 0    File Sizes: 0\r\n"), std::string::npos);

    const auto enough = restoreWith(5 + kSpaceReserve + 1, "SpecialPath");
    EXPECT_EQ(enough.back(), (Report{"", "End", "", ""}));
    EXPECT_EQ(readFile(m_target / "top/a.txt"), "alpha");
}

// With OldPath the files go back to their absolute place. The disc holds m_work without its
// leading slash, and free space is asked of the top folder of that path. For example, with m_work
// at /tmp/x/w the folder asked is "/tmp".
TEST_F(DiskSpaceTest, RestoringToTheOldPlaceAsksTheLastTopFolder) {
    const std::string index = readFile(makeIndex("20240131235959-Backup.db", {{"x", "a", 1, 1}}));
    const std::string work = m_work.string().substr(1);
    insertDisc({{"20240131235959-Backup.db", index}, {work + "/old/a.txt", "alpha"}});

    // Zero free bytes, so the run must end in DiskFull after having asked.
    const auto reports = restoreWith(0, "OldPath");

    EXPECT_EQ(reports.back().item, "DiskFull");
    EXPECT_EQ(m_space.askedFor, "/" + work.substr(0, work.find('/')));
}

}  // namespace
}  // namespace lodestack::unspool::testing
