/*
 * Sets up tests that run the real unspool, kilnwrite and tallyman programs against a virtual
 * drive, and collects the reports unspool sends to a report window. The fixture's helpers build
 * each input a run needs: a disc image streamed from small source trees into the drive's image
 * file, SQLite index databases made from rows or raw statements, drive faults and tray states, and
 * a restore description written as UTF-16LE lines. `SetUp` must run first, because it creates the
 * work folder, opens the window and creates the drive that every helper reopens by name. `run`
 * keeps only the reports that arrive after it starts, so reports from earlier runs in the same
 * test are left out.
 */
#include "tools/unspool/tests/unspool_fixture.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/fs/folders.h"
#include "platform/text/text.h"
#include "platform/virtual/virtual_drive.h"
#include "recorder/image/image_builder.h"
#include "tools/tallyman/index_database.h"

namespace lodestack::unspool::testing {

namespace fsys = std::filesystem;

namespace {

// Each read asks for up to 1 MiB, so a file of several GiB passes through a buffer of fixed size.
constexpr std::size_t kStreamChunk = 1 << 20;

// Zero chunks become holes, so a disc with a file of several GiB stays small.
void streamToFile(image::ImageStream& stream, const fsys::path& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ASSERT_* may only be used here because the function returns void; on failure it returns at
    // once.
    ASSERT_GE(fd, 0);
    std::vector<std::byte> buffer(kStreamChunk);
    std::uint64_t offset = 0;
    for (;;) {
        const auto got = stream.read(buffer);
        ASSERT_TRUE(got) << got.error().message;
        // A read of zero bytes marks the end of the stream.
        if (*got == 0) {
            break;
        }
        const auto chunk = std::span(buffer).first(*got);
        // A chunk that is all zeros is skipped, leaving a hole. For example, with chunks of 1 MiB,
        // 0 and 1 MiB, only the first and third are written, at offsets 0 and 2 MiB.
        if (std::any_of(chunk.begin(), chunk.end(),
                        [](std::byte b) { return b != std::byte{0}; })) {
            ASSERT_EQ(::pwrite(fd, chunk.data(), chunk.size(), static_cast<off_t>(offset)),
                      static_cast<ssize_t>(chunk.size()));
        }
        // The offset advances for skipped chunks too, so later data lands at its true place in the
        // image.
        offset += *got;
    }
    // Sets the final length, so zero chunks at the end still count toward the file's size.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(offset)), 0);
    ::close(fd);
}

// Writes one disc file to its host source path. For content "abc" with sparseSize 10, bytes 0–2
// and 7–9 hold "abc" and bytes 3–6 are zeros.
void materialise(const DiscFile& file, const fsys::path& source) {
    fsys::create_directories(source.parent_path());
    writeFile(source, file.content);
    if (file.sparseSize > file.content.size()) {
        // Growing the file fills it with zeros; the content is then written a second time, ending
        // exactly at sparseSize.
        fsys::resize_file(source, file.sparseSize);
        std::fstream out(source, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(file.sparseSize - file.content.size()));
        out << file.content;
    }
}

void execute(sqlite3* db, const SqlStatement& statement) {
    // With no bound values, sqlite3_exec runs the whole text, which may hold several statements,
    // and reports SQLite's own error message.
    if (statement.values.empty()) {  // crafted databases may give several statements at once
        char* message = nullptr;
        ASSERT_EQ(sqlite3_exec(db, statement.sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << (message ? message : "");
        return;
    }
    sqlite3_stmt* prepared = nullptr;
    // sqlite3_prepare_v2 compiles only the first statement of the text, so a statement with values
    // must be a single one.
    ASSERT_EQ(sqlite3_prepare_v2(db, statement.sql.c_str(), -1, &prepared, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db) << ": " << statement.sql;
    // SQLite numbers parameters from 1, in the order of the "?" marks.
    int column = 1;
    for (const SqlStatement::Value& value : statement.values) {
        if (const auto* number = std::get_if<std::int64_t>(&value)) {
            sqlite3_bind_int64(prepared, column++, *number);
        } else {
            const auto& text = std::get<std::string>(value);
            // SQLITE_TRANSIENT makes SQLite take its own copy of the text before the call returns.
            sqlite3_bind_text(prepared, column++, text.data(), static_cast<int>(text.size()),
                              SQLITE_TRANSIENT);
        }
    }
    const int status = sqlite3_step(prepared);
    // The statement is finalized before the check, so a failed assertion does not leave it open.
    sqlite3_finalize(prepared);
    // SQLITE_ROW is accepted as well, so a statement that returns rows still counts as run.
    ASSERT_TRUE(status == SQLITE_DONE || status == SQLITE_ROW) << sqlite3_errmsg(db);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << "(" << report.key << ", " << report.item << ", " << report.value << ", "
               << report.value2 << ")";
}

std::vector<Report> RunResult::milestones() const {
    std::vector<Report> kept;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(kept),
                 [](const Report& report) { return report.item != "Progress"; });
    return kept;
}

std::vector<Report> RunResult::withItem(const std::string& item) const {
    std::vector<Report> kept;
    std::copy_if(reports.begin(), reports.end(), std::back_inserter(kept),
                 [&](const Report& report) { return report.item == item; });
    return kept;
}

// Both folders sit under the data folder. m_temp is created later, by writeDescription.
void UnspoolTest::SetUp() {
    m_work = fs::dataFolder() / "work";
    m_temp = fs::dataFolder() / "Temp";
    fsys::create_directories(m_work);
    // The window is opened under the caller name that runOn passes to unspool with --caller, so
    // its reports reach this window.
    m_window = std::make_unique<test_support::ReportWindow>(kCaller);
    ASSERT_TRUE(m_window->isOpen());
    ASSERT_TRUE(simdev::VirtualDrive::create(kDrive, "", ""));
}

void UnspoolTest::insertDisc(const std::vector<DiscFile>& files, const std::string& label) {
    const fsys::path sources = m_work / "disc-sources";
    // Clears the source files of any earlier disc, so a second insert in the same test starts from
    // an empty tree.
    fsys::remove_all(sources);
    std::vector<image::TreeEntry> tree;
    int number = 0;
    for (const DiscFile& file : files) {
        // A disc path that ends in '/' is added as a folder: the slash is removed and the entry
        // has no source.
        if (file.discPath.ends_with('/')) {
            tree.push_back({.discPath = file.discPath.substr(0, file.discPath.size() - 1),
                            .source = {},
                            .isFolder = true,
                            .mtimeSeconds = 1706741999});
            continue;
        }
        // Source files are named 0, 1, 2, … by their position in the list, so disc paths with
        // slashes or odd characters never become host file names.
        const fsys::path source = sources / std::to_string(number++);
        materialise(file, source);
        tree.push_back({.discPath = file.discPath,
                        .source = source,
                        .size = fsys::file_size(source),
                        .mtimeSeconds = 1706741999});
    }
    image::ImageOptions options;
    options.volumeLabel = label;
    options.timestamp = 1706741999;
    auto stream = image::makeImageStream(tree, options);
    ASSERT_TRUE(stream) << stream.error().message;
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    // The image is streamed into the drive's own image file, so holes in the data stay holes in
    // the image.
    streamToFile(**stream, drive->imageFile());
    const std::uint64_t bytes = fsys::file_size(drive->imageFile());
    ASSERT_TRUE(drive->update([bytes](simdev::DriveState& state) -> Result<void> {
        state.trayOpen = false;
        state.discPresent = true;
        state.discType = 16;
        state.blank = false;
        state.used = bytes;
        // The capacity is at least the fixed figure and grows to the image size when the image is
        // larger, so used never exceeds capacity.
        state.capacity = std::max<std::uint64_t>(bytes, 4'700'000'000ull);
        state.sessionClosed = true;
        return {};
    }));
}

fsys::path UnspoolTest::makeIndex(const std::string& name, const std::vector<FileRow>& rows,
                                  const std::optional<JobRow>& job) {
    const fsys::path file = m_work / "index" / name;
    fsys::create_directories(file.parent_path());
    fsys::remove(file);
    sqlite3* db = nullptr;
    // EXPECT is used rather than ASSERT because this function returns a value, which gtest's
    // ASSERT_* cannot do.
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const auto statement : tallyman::kCreateTables) {
        // Each table statement is turned into an SqlStatement with no values, so execute runs it
        // through sqlite3_exec.
        execute(db, std::string(statement));
    }
    // row_num counts from 1 in the order of the rows given.
    std::int64_t row = 1;
    for (const FileRow& r : rows) {
        execute(db, {"INSERT INTO FileInfo(row_num, FilePath, FileName, FileType, FileSize, "
                     "DiscIndex, FileDateTime) VALUES (?, ?, ?, '', ?, ?, '2024-01-31 23:59:59')",
                     {row++, r.folder, r.name, static_cast<std::int64_t>(r.size),
                      static_cast<std::int64_t>(r.disc)}});
    }
    if (job) {
        // The JobID is the fixed time prefix plus the job name; for the default JobRow it is
        // "20240131235959-Backup".
        execute(db, {"INSERT INTO JobInfo(JobID, JobName, Comments, DeviceName, DiscType, Copies, "
                     "Discs, DataQty, DataSize, CreateTime) VALUES (?, ?, '', 'sim:writer', "
                     "'DVD', 1, 1, ?, ?, ?)",
                     {"20240131235959-" + job->jobName, job->jobName,
                      static_cast<std::int64_t>(job->dataQty),
                      static_cast<std::int64_t>(job->dataSize), job->createTime}});
    }
    sqlite3_close(db);
    return file;
}

fsys::path UnspoolTest::makeDatabase(const std::string& name,
                                     const std::vector<SqlStatement>& statements) {
    const fsys::path file = m_work / "index" / name;
    fsys::create_directories(file.parent_path());
    // Removes any earlier file of that name, so the statements always start from an empty
    // database.
    fsys::remove(file);
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    for (const SqlStatement& statement : statements) {
        execute(db, statement);
    }
    sqlite3_close(db);
    return file;
}

fsys::path UnspoolTest::makeKeptDatabase(const std::string& jobId,
                                         const std::optional<std::vector<HashRow>>& rows) {
    // JobInfo gets exactly one row, whose job name is always 'Sums'.
    std::vector<SqlStatement> statements{"CREATE TABLE JobInfo (JobID TEXT, JobName TEXT)",
                                         {"INSERT INTO JobInfo VALUES (?, 'Sums')", {jobId}}};
    // Without rows, the FileHash table is not created at all.
    if (rows) {
        statements.emplace_back(
            "CREATE TABLE FileHash (DiscIndex INTEGER, FilePath TEXT, FileName TEXT, Sha256 TEXT)");
        for (const HashRow& row : *rows) {
            const fsys::path onDisc = row.pathOnDisc;
            // The path on the disc is split into folder and name; for "/a/b.txt" these are "/a"
            // and "b.txt".
            statements.push_back({"INSERT INTO FileHash VALUES (?, ?, ?, ?)",
                                  {std::int64_t{row.disc}, onDisc.parent_path().string(),
                                   onDisc.filename().string(), row.sha256}});
        }
    }
    return makeDatabase(jobId + ".db", statements);
}

void UnspoolTest::setFault(const std::string& key, const std::string& value) {
    // Each helper reopens the drive by name, so changes made here are seen by the programs started
    // later.
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->setFaults({{key, value}}));
}

void UnspoolTest::insertBlank() {
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->insertBlank(16, std::nullopt));
}

void UnspoolTest::emptyTray() {
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->update([](simdev::DriveState& state) -> Result<void> {
        state.discPresent = false;
        return {};
    }));
}

fsys::path UnspoolTest::writeDescription(const std::vector<std::string>& lines) {
    const fsys::path file = m_temp / "Restore.txt";
    fsys::create_directories(m_temp);
    EXPECT_TRUE(text::writeUtf16LeLines(file, lines));
    return file;
}

std::vector<std::string> UnspoolTest::describe(const std::string& mode, const fsys::path& folder,
                                               const std::string& policy, bool combine,
                                               const fsys::path& temp) const {
    std::vector<std::string> lines{"RestoreItem = " + mode};
    // OldPath restores to the files' old places, so its description carries no RestorePath line.
    if (mode != "OldPath") {
        lines.push_back("RestorePath = " + text::escapeLineSafePath(folder.string()));
    }
    lines.push_back(std::string("Combine = ") + (combine ? "Yes" : "No"));
    // An empty temp means the fixture's own m_temp. For example, describe("OldPath", x, "P",
    // false) gives the lines RestoreItem = OldPath, Combine = No, TempPath = <m_temp>,
    // RestoreOption = P.
    lines.push_back("TempPath = " +
                    text::escapeLineSafePath((temp.empty() ? m_temp : temp).string()));
    lines.push_back("RestoreOption = " + policy);
    return lines;
}

std::vector<fsys::path> UnspoolTest::planJob(const std::vector<std::string>& jobLines,
                                             const std::string& discTitle) {
    const fsys::path planning = m_work / "planning";
    fsys::create_directories(planning);
    EXPECT_TRUE(text::writeUtf16LeLines(planning / "job.txt", jobLines));
    // tallyman's exit code is taken as the number of discs it planned.
    const int discs = runProgram("tallyman", {"--target", planning.string(), "--source",
                                              (planning / "job.txt").string()})
                          .exitCode;
    std::vector<fsys::path> lists;
    // A count of zero or less gives an empty list.
    for (int disc = 1; disc <= discs; ++disc) {
        char number[16];
        // Disc numbers have three digits; with the title "DISC", discs 1 and 2 give DISC001.txt
        // and DISC002.txt.
        std::snprintf(number, sizeof number, "%03d", disc);
        lists.push_back(planning / (discTitle + number + ".txt"));
    }
    return lists;
}

void UnspoolTest::writeDisc(const fsys::path& discList) {
    auto drive = simdev::VirtualDrive::open(kDrive);
    ASSERT_TRUE(drive);
    ASSERT_TRUE(drive->insertBlank(5, std::nullopt));
    const ProgramRun written =
        runProgram("kilnwrite", {"--source", discList.string(), "--target", deviceId()});
    ASSERT_EQ(written.exitCode, 0) << written.console;
}

RunResult UnspoolTest::run(const std::vector<std::string>& arguments) {
    // Counts the reports already in the window, so only those from this run are returned.
    const std::size_t before = m_window->reports().size();
    const ProgramRun program = runProgram("unspool", arguments);
    EXPECT_EQ(program.exitCode, 0);
    RunResult result;
    result.console = program.console;
    const auto all = m_window->reports();
    for (std::size_t i = before; i < all.size(); ++i) {
        // Every new report must come from the unspool process; a report from any other sender
        // fails the test but is still kept.
        EXPECT_EQ(all[i].sender, "Unspool.exe");
        result.reports.push_back({all[i].key, all[i].item, all[i].value, all[i].value2});
    }
    return result;
}

RunResult UnspoolTest::runOn(const std::vector<std::string>& description,
                             const std::vector<std::string>& extra) {
    // The description is always written to m_temp/Restore.txt, replacing the one from an earlier
    // call.
    std::vector<std::string> arguments{"--caller", kCaller,
                                       "--source", writeDescription(description).string(),
                                       "--target", deviceId()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return run(arguments);
}

}  // namespace lodestack::unspool::testing
