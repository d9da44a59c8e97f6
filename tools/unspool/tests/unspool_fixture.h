#pragma once
// Runs the real unspool on virtual drives holding disc images built from small
// source trees, with a window that collects its reports.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/program_run.h"
#include "tests/support/report_window.h"

namespace lodestack::unspool::testing {

struct Report {
    std::string key, item, value, value2;
    bool operator==(const Report&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Report& report);

struct RunResult {
    std::string console;
    std::vector<Report> reports;

    // Without "Progress": the order of everything else.
    std::vector<Report> milestones() const;
    std::vector<Report> withItem(const std::string& item) const;
};

// One file of a disc: its path on the disc and its bytes. With sparseSize the file
// is that long, holding content at its start and at its end, zeros between. A
// path ending in "/" is an empty folder.
struct DiscFile {
    std::string discPath;
    std::string content;
    std::uint64_t sparseSize = 0;
};

struct JobRow {
    std::string jobName = "Backup";
    std::string createTime = "2024-01-31 23:59:59";
    int dataQty = 3;
    int dataSize = 1;
};

// A FileInfo row: folder on the disc, name, size, disc number.
struct FileRow {
    std::string folder, name;
    std::uint64_t size = 0;
    int disc = 1;
};

// A FileHash row of a kept index database: disc number, path on the disc, SHA-256 in hex.
struct HashRow {
    int disc = 1;
    std::string pathOnDisc;
    std::string sha256;
};

// SQL text and the values bound to its "?" in order, so names with quotes go in whole.
struct SqlStatement {
    using Value = std::variant<std::int64_t, std::string>;
    SqlStatement(std::string text, std::vector<Value> boundValues = {})
        : sql(std::move(text)), values(std::move(boundValues)) {}
    SqlStatement(const char* text) : sql(text) {}
    std::string sql;
    std::vector<Value> values;
};

class UnspoolTest : public ::testing::Test {
public:
    static constexpr const char* kCaller = "Lodestack";
    static constexpr const char* kDrive = "reader";

    void SetUp() override;

    std::string deviceId() const { return std::string("sim:") + kDrive; }

    // Builds the image of the files and puts it into the virtual drive as a
    // written disc.
    void insertDisc(const std::vector<DiscFile>& files, const std::string& label = "DISC-001");
    // An index database file with the job row and the file rows.
    std::filesystem::path makeIndex(const std::string& name, const std::vector<FileRow>& rows,
                                    const std::optional<JobRow>& job = JobRow{});
    // A database file made by the given statements, for crafted index databases.
    std::filesystem::path makeDatabase(const std::string& name,
                                       const std::vector<SqlStatement>& statements);
    // A kept index database of the job as the catalogue holds it, with these FileHash
    // rows, or without the table (made before per-file hashes).
    std::filesystem::path makeKeptDatabase(const std::string& jobId,
                                           const std::optional<std::vector<HashRow>>& rows);
    // Sets a key of the drive's [Faults] section.
    void setFault(const std::string& key, const std::string& value);
    void insertBlank();
    void emptyTray();

    // A restore description of the given lines, as the main program writes it.
    std::filesystem::path writeDescription(const std::vector<std::string>& lines);
    std::vector<std::string> describe(const std::string& mode, const std::filesystem::path& folder,
                                      const std::string& policy, bool combine = true,
                                      const std::filesystem::path& temp = {}) const;

    // Plans a job of these job description lines with tallyman in the folder "planning";
    // its disc lists in order.
    std::vector<std::filesystem::path> planJob(const std::vector<std::string>& jobLines,
                                               const std::string& discTitle);
    // Writes the disc of the list with kilnwrite onto a blank disc in the virtual drive,
    // where it stays.
    void writeDisc(const std::filesystem::path& discList);

    RunResult run(const std::vector<std::string>& arguments);
    // The usual call: caller, description, drive; then the extra words.
    RunResult runOn(const std::vector<std::string>& description,
                    const std::vector<std::string>& extra = {});

    std::filesystem::path m_work;  // the test's own folder
    std::filesystem::path m_temp;  // the temporary folder of the restore description
    std::unique_ptr<test_support::ReportWindow> m_window;
};

using test_support::ProgramRun;
using test_support::readFile;
using test_support::readTree;
using test_support::runProgram;
using test_support::writeFile;

}  // namespace lodestack::unspool::testing
