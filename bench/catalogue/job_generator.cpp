/*
 * Builds the job databases the benchmarks read and gives the benchmark mains their shared helpers.
 * writeGeneratedJob first deletes any old file. It then streams the generated FileInfo rows
 * through tallyman's IndexDatabase inside one begin/commit pair and resets that writer. Only after
 * that does it reopen the file with raw sqlite3 to add the single JobInfo row. The random
 * generator is seeded from the job, so the same seed always gives the same rows. CommandOptions
 * pairs up command-line words for the mains' parse functions, and scratchFolder gives them a place
 * to write.
 */
#include "bench/catalogue/job_generator.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <stdexcept>

#include "tools/tallyman/index_database.h"

namespace lodestack::bench {
namespace {

// One of these eight endings is drawn for each name, by random() % 8.
constexpr const char* kExtensions[] = {"txt", "pdf", "jpg", "docx", "xlsx", "iso", "png", "mp3"};
// File i lies in folder number i / 100, so files 200 to 299 share folder 2.
constexpr std::uint64_t kFilesPerFolder = 100;
// File i goes on disc i / 20,000 + 1, so file 19,999 is on disc 1 and file 20,000 on disc 2.
constexpr std::uint64_t kFilesPerDisc = 20'000;

// Only the step status decides success. The statement is finalized and the connection closed
// before any throw, so nothing stays open when the row cannot be written.
void insertJobRow(const std::filesystem::path& file, const GeneratedJob& job) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO JobInfo(JobID, JobName, Comments, DeviceName, DiscType, "
                       "Copies, Discs, DataQty, DataSize, CreateTime) VALUES (?,?,?,?,?,?,?,?,?,?)",
                       -1, &statement, nullptr);
    // SQLITE_TRANSIENT makes sqlite copy the text, because some values are temporaries built from
    // the literals below.
    const auto text = [&](int column, const std::string& value) {
        sqlite3_bind_text(statement, column, value.c_str(), -1, SQLITE_TRANSIENT);
    };
    text(1, job.jobId);
    text(2, job.jobName);
    text(3, "benchmark job");
    text(4, "sim:bench Virtual drive");
    text(5, "BD");
    sqlite3_bind_int(statement, 6, 1);
    // The disc count is files / 20,000 + 1, so 50,000 files give 3.
    sqlite3_bind_int64(statement, 7, static_cast<sqlite3_int64>(job.files / kFilesPerDisc + 1));
    sqlite3_bind_int64(statement, 8, static_cast<sqlite3_int64>(job.files));
    sqlite3_bind_int64(statement, 9, 1000);
    text(10, job.createTime);
    const int status = sqlite3_step(statement);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (status != SQLITE_DONE) {
        throw std::runtime_error("cannot write the job row of " + file.string());
    }
}

}  // namespace

// Takes the words after the program name two at a time, as name and value. A trailing word with no
// partner is dropped, and a repeated name keeps its last value: "--runs 5 --keep" yields only
// runs.
CommandOptions::CommandOptions(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        m_values[argv[i]] = argv[i + 1];
    }
}

// Status 2 marks a value that is not a whole number.
void CommandOptions::refuse(const std::string& name, const std::string& value) {
    std::fprintf(stderr, "%s wants a whole number, not \"%s\"\n", name.c_str(), value.c_str());
    std::exit(2);
}

// The text form takes any value as it is; an absent name leaves the caller's default in place.
void CommandOptions::read(const std::string& name, std::string& value) const {
    const auto found = m_values.find(name);
    if (found != m_values.end()) {
        value = found->second;
    }
}

void writeGeneratedJob(const std::filesystem::path& file, const GeneratedJob& job) {
    // Removing the old file first keeps a run's rows from adding to those of an earlier run.
    std::filesystem::remove(file);
    auto index = tallyman::IndexDatabase::open(file.string());
    if (!index) {
        throw std::runtime_error(index.error().message);
    }
    // Seeding from the job makes equal seeds give equal names, sizes and dates.
    std::mt19937_64 random(job.seed);
    (void)(*index)->begin();
    std::string folder;
    std::string name;
    for (std::uint64_t i = 0; i < job.files; ++i) {
        // With n = i / 100 the path is user n/1000, project n/30, dir n. For example, file 250,000
        // has n = 2500 and lands in home/user2/project83/dir2500.
        const std::uint64_t folderNumber = i / kFilesPerFolder;
        folder = "home/user" + std::to_string(folderNumber / 1000) + "/project" +
                 std::to_string(folderNumber / 30) + "/dir" + std::to_string(folderNumber);
        const char* extension = kExtensions[random() % std::size(kExtensions)];
        // About one name in seven starts with Report_ and the rest with file_. Because i is part
        // of every name, names never repeat within a job.
        name = (random() % 7 == 0 ? "Report_" : "file_") + std::to_string(i) + "." + extension;
        tallyman::IndexedFile row;
        row.folder = folder;
        row.name = name;
        row.ownName = name;
        row.size = random() % 50'000'000;
        row.discIndex = static_cast<int>(i / kFilesPerDisc + 1);
        // Write times run from 1,500,000,000 to just under 200,000,000 above that.
        row.lastWriteTime = 1'500'000'000 + static_cast<std::int64_t>(random() % 200'000'000);
        (void)(*index)->addFile(row);
    }
    // A failed commit throws before the job row is written, so the file never gets a JobInfo row.
    if (!(*index)->commit()) {
        throw std::runtime_error("cannot commit the rows of " + file.string());
    }
    // The index writer is destroyed before insertJobRow opens the same file again.
    index->reset();
    insertJobRow(file, job);
}

// When keep is given, the folder is created if needed and reused with whatever it already holds.
// Otherwise mkdtemp makes a new folder named prefix plus six generated characters.
std::filesystem::path scratchFolder(const std::string& keep, const std::string& prefix) {
    if (!keep.empty()) {
        std::filesystem::create_directories(keep);
        return keep;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp overwrites the XXXXXX in pattern in place, so pattern is the new folder's path
    // afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder under /tmp");
    }
    return pattern;
}

}  // namespace lodestack::bench
