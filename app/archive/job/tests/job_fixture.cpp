/*
 * Runs an archive job against fakes so tests can drive it report by report. The constructor makes
 * a unique root folder with Temp, Database, Log and Sources subfolders, sends the log to log.txt,
 * and answers any unscripted dialog with Ok. A test calls startJob first, then plan to create the
 * planner's database, files and disc lists and report them. It then feeds writer and autoloader
 * reports through writerSays, writeOk and traybotSays. Results are read back from the launcher's
 * calls, the memo lines, the log file and the job database kept in the Database folder.
 */
#include "app/archive/job/tests/job_fixture.h"

#include <sqlite3.h>

#include <cstdlib>

#include "platform/fs/file_io.h"

namespace lodestack::corvath::testing {

namespace {

// mkdtemp replaces the six X characters in place, so the pattern has to be a writable buffer. Each
// test gets its own folder under LODESTACK_HOME.
std::filesystem::path makeRoot() {
    std::string pattern = (std::filesystem::path(std::getenv("LODESTACK_HOME")) / "job-XXXXXX");
    return mkdtemp(pattern.data());
}

// The planner's database as tallyman leaves it: its tables, no job row yet.
void createPlanningDatabase(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    // An ASSERT here only returns from this void function, and the test goes on after it.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE FileInfo (row_num INTEGER DEFAULT 0 PRIMARY KEY, "
                           "FilePath VARCHAR(256), FileName VARCHAR(256), FileType VARCHAR(64), "
                           "FileSize INTEGER DEFAULT 0, DiscIndex INTEGER DEFAULT 0, "
                           "FileDateTime DATETIME);"
                           "CREATE TABLE JobInfo (JobID TEXT, JobName TEXT, Comments TEXT DEFAULT "
                           "' ', DeviceName TEXT, DiscType TEXT, Copies INTEGER DEFAULT 0, Discs "
                           "INTEGER DEFAULT 0, DataQty INTEGER DEFAULT 0, DataSize INTEGER DEFAULT "
                           "0, CreateTime NUMERIC, Result VARCHAR(64));"
                           "CREATE TABLE DiscInfo (id INTEGER DEFAULT 0 PRIMARY KEY, DiscTitle "
                           "TEXT, DiscSerial TEXT)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

// The line's first 21 characters, the time stamp and two spaces, are dropped. Trailing spaces are
// trimmed, so a key formatted with empty arguments compares equal to the bare key.
std::string keyOf(const std::string& line) {
    // "yyyy-mm-dd hh:mm:ss  <text>", the test texts being "<key> %s %s %s".
    std::string text = line.size() > 21 ? line.substr(21) : line;
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

}  // namespace

// Each tray move is recorded as "open <id>" or "close <id>" for the tests to compare in order.
Result<void> FakeDrives::openTray(std::string_view id) {
    moves.push_back("open " + std::string(id));
    return {};
}

Result<void> FakeDrives::closeTray(std::string_view id) {
    moves.push_back("close " + std::string(id));
    return {};
}

Result<std::unique_ptr<drives::MediumLock>> FakeDrives::lockMedium(std::string_view) {
    return makeError("not used");
}

// The text lookup makes each memo line "<key> %s %s %s", so memoHas can match a key followed by
// its arguments. Each outcome the job reports is appended to ended.
ArchiveJobTest::ArchiveJobTest()
    : root(makeRoot()),
      logWriter(root / "log.txt", [this] { return clock.now(); }),
      job(ArchiveJobPorts{ui, view, launcher, clock, drives, serials, commands,
                          [](std::string_view key) { return std::string(key) + " %s %s %s"; },
                          [this](const ArchiveOutcome& outcome) { ended.push_back(outcome); }}) {
    temp = root / "Temp";
    database = root / "Database";
    log = root / "Log";
    sources = root / "Sources";
    for (const auto& folder : {temp, database, log, sources}) {
        std::filesystem::create_directories(folder);
    }
    // The log writer is installed globally and removed in the destructor, so no later test logs to
    // a writer that has been destroyed.
    installLog(&logWriter);
    // Any dialog a test has not scripted is answered with Ok.
    ui.setFallback(DialogAnswer::Ok);
}

ArchiveJobTest::~ArchiveJobTest() {
    installLog(nullptr);
}

// An autoloader request uses robot ROBOT1 and drive sim:bay1, and a manual one uses sim:dvd1. The
// size of 3 MiB plus one byte is reported as DataSize 4.
ArchiveJobRequest ArchiveJobTest::request(bool autoloader, int copies, int files) {
    ArchiveJobRequest r;
    r.jobName = "Backup";
    r.sources = {sources.string()};
    r.device = std::make_shared<TDeviceInfo>();
    r.device->isAutoloader = autoloader;
    r.device->robotId = autoloader ? "ROBOT1" : "";
    r.device->drive = autoloader ? "sim:bay1" : "sim:dvd1";
    r.deviceLabel = autoloader ? "Simulated Autoloader" : "sim:dvd1 Virtual DVD";
    r.discSizeMb = 4482;
    r.copies = copies;
    r.fileCount = static_cast<std::uint64_t>(files);
    r.totalBytes = 3 * 1048576 + 1;
    r.estimatedDiscs = 1;
    r.temporaryFolder = temp;
    r.databaseFolder = database;
    r.logFolder = log;
    return r;
}

void ArchiveJobTest::startJob(ArchiveJobRequest r) {
    // The caption and handle given here appear in the tools' --caller parameters.
    job.start(std::move(r), JobWindow{"Archive status", 0x1234});
    // The job time stamp is the clock's local time at the start.
    const std::time_t now = std::chrono::system_clock::to_time_t(clock.now());
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%4d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    stamp = text;
}

void ArchiveJobTest::plan(int discs, const std::vector<std::string>& fileNames) {
    const std::string id = stamp + "-Backup";
    createPlanningDatabase(work() / (id + ".db"));
    for (const auto& name : fileNames) {
        // A name counts as a segment if it contains ".0", such as "big.iso.001", and "b" does not.
        const bool segment = name.find(".0") != std::string::npos;
        const auto file = (segment ? work() : sources) / name;
        ASSERT_TRUE(fs::writeFileAtomically(file, "data of " + name));
        if (segment) {
            plannerSays("Split", file.string());
        }
        plannerSays("File", file.string());
    }
    for (int disc = 1; disc <= discs; ++disc) {
        char name[16];
        // Lists are named "<id>001.txt" and so on, which is where discsWritten reads the disc
        // number.
        std::snprintf(name, sizeof name, "%03d.txt", disc);
        const auto list = work() / (id + name);
        ASSERT_TRUE(fs::writeFileAtomically(list, "Label = x\n"));
        plannerSays("Text", list.string());
    }
    // "End" tells the job that planning is over.
    plannerSays("End", "");
}

void ArchiveJobTest::plannerSays(const std::string& item, const std::string& value,
                                 const std::string& value2) {
    job.toolReport(ToolReport{Tool::Tallyman, "", item, value, value2});
}

void ArchiveJobTest::writerSays(const std::string& item, const std::string& value,
                                const std::string& key, const std::string& value2) {
    job.toolReport(ToolReport{Tool::Kilnwrite, key, item, value, value2});
}

void ArchiveJobTest::writeOk() {
    // One complete, successful write: the disc type, the start of burning, full progress, then OK.
    writerSays("DiscType", "4482", "DVD-R");
    writerSays("Start", "label", "Burning");
    writerSays("Progress", "100", "Burn");
    writerSays("OK");
}

void ArchiveJobTest::traybotSays(const std::string& status, const std::string& echo) {
    // As the window does: only a report echoing the awaited command reaches the job.
    const auto routed = routeReport(
        bus::copyData({echo.empty() ? commands.awaited() : echo, status}), commands, {});
    if (const auto* report = std::get_if<AutoloaderReport>(&routed)) {
        job.autoloaderReport(*report);
    }
}

std::vector<std::string> ArchiveJobTest::launched(Tool tool) const {
    std::vector<std::string> parameters;
    for (const auto& call : launcher.calls()) {
        if (call.tool == tool) {
            parameters.push_back(call.parameters);
        }
    }
    return parameters;
}

std::vector<std::string> ArchiveJobTest::traybotActions() const {
    std::vector<std::string> actions;
    for (const auto& parameters : launched(Tool::Traybot)) {
        const auto at = parameters.find("--action ");
        // 9 is the length of "--action ", so "--action load --from" gives "load". If no space
        // follows, npos as the length takes the rest of the string.
        const auto end = parameters.find(' ', at + 9);
        actions.push_back(parameters.substr(at + 9, end == std::string::npos ? end : end - at - 9));
    }
    return actions;
}

std::size_t ArchiveJobTest::lastCallOf(Tool tool) const {
    const auto& calls = launcher.calls();
    // Counting down with "i-- > 0" visits every index from the last to 0 without wrapping the
    // unsigned index.
    for (std::size_t i = calls.size(); i-- > 0;) {
        if (calls[i].tool == tool) {
            return i;
        }
    }
    // Index 0 is returned after the failure, and it is also a valid call index.
    ADD_FAILURE() << "no call of the tool";
    return 0;
}

std::vector<std::string> ArchiveJobTest::memoKeys() const {
    std::vector<std::string> keys;
    for (const auto& line : ui.memoLines()) {
        keys.push_back(keyOf(line));
    }
    return keys;
}

bool ArchiveJobTest::memoHas(const std::string& line) const {
    const auto keys = memoKeys();
    return std::find(keys.begin(), keys.end(), line) != keys.end();
}

std::string ArchiveJobTest::logText() const {
    // A missing log reads as an empty string.
    auto bytes = fs::readFileBytes(root / "log.txt");
    return bytes ? *bytes : std::string();
}

// Opens the job's database in the Database folder read-only and returns every column as text. NULL
// becomes "<null>" and numbers come back as strings, such as "2".
std::vector<std::vector<std::string>> ArchiveJobTest::keptRows(const std::string& query) const {
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    const auto file = database / (jobId() + ".db");
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << file;
        // The handle is closed on the failure path as well.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr), SQLITE_OK);
    // If prepare failed, the statement is null and no rows are returned.
    while (statement && sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const auto* text = sqlite3_column_text(statement, column);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

}  // namespace lodestack::corvath::testing
