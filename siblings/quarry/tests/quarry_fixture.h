/*
 * Builds a test database folder with two job databases, Tax with six files and Photos with two,
 * plus one more database that holds only an unrelated table. The search tests compare their
 * expected job ids, folders, names, sizes and disc indexes against the rows written here.
 */
#pragma once
// Two archived jobs of a database folder, for the search tools' tests.

#include <filesystem>

#include "app/catalogue/tests/job_db_fixture.h"

namespace lodestack::quarry::testing {

inline constexpr const char* kTaxJob = "20240101120000-Tax";
inline constexpr const char* kPhotoJob = "20240202120000-Photos";

inline void writeTwoJobs(const std::filesystem::path& folder) {
    using catalogue::testing::FileRow;
    catalogue::testing::JobRow tax;
    tax.jobId = kTaxJob;
    tax.jobName = "Tax";
    tax.createTime = "2024-01-01 12:00:00";
    // Report.PDF here and report.pdf in Photos differ only in case, and big.iso.003.end is
    // 5,000,000,000 bytes, which is more than 32 bits can hold.
    catalogue::testing::writeJobDatabase(
        folder / "tax.db", tax,
        {FileRow{"home/ann/Docs", "Report.PDF", 2048, 1, "2023-12-31 23:00:00"},
         FileRow{"home/ann/Docs", "notes.txt", 100, 1, "2023-06-01 10:00:00"},
         FileRow{"home/ann", "big.iso.003.end", 5'000'000'000ULL, 3, "2024-01-01 08:00:00"},
         FileRow{"home/ann", "a1.txt", 1, 1, "2023-01-01 00:00:00"},
         FileRow{"home/ann", "ab.txt", 1, 1, "2023-01-01 00:00:00"},
         FileRow{"home/ann", "abc.txt", 1, 1, "2023-01-01 00:00:00"}});
    catalogue::testing::JobRow photos;
    photos.jobId = kPhotoJob;
    photos.jobName = "Photos";
    photos.createTime = "2024-02-02 12:00:00";
    catalogue::testing::writeJobDatabase(
        folder / "photos.db", photos,
        {FileRow{"Pics", "IMG_0001.JPG", 3'000'000, 1, "2024-02-01 09:00:00"},
         FileRow{"Pics", "report.pdf", 10, 2, "2024-02-01 09:00:00"}});
    std::filesystem::create_directories(folder);
    // A database without the job tables, placed beside the two jobs in the same folder.
    catalogue::testing::execute(folder / "not-a-job.db", "CREATE TABLE Other (x)");
}

}  // namespace lodestack::quarry::testing
