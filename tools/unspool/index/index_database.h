#pragma once
// The job's index database as unspool reads it: the counts and job facts that tell
// whether the disc in the drive belongs to the job. The database comes from the
// disc, so it is untrusted: it is opened read-only and only read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>

#include "discfs/disc_file_system.h"
#include "platform/result.h"
#include "tools/unspool/disc/disc_check.h"

namespace lodestack::unspool {

struct DatabaseFacts {
    std::int64_t fileCount = 0;
    std::int64_t largestDiscIndex = 0;
    std::uint64_t totalFileSize = 0;
    std::string jobName;
    std::string createTime;
    std::int64_t dataQty = 0;
    std::int64_t dataSize = 0;

    bool suitsJob() const { return fileCount > 0 && largestDiscIndex > 0; }
};

// Fails when the file is no database or has no FileInfo table (a view or a
// virtual table does not count). A query that fails, answers in another shape or
// runs past its bound leaves its facts at 0 or empty.
Result<DatabaseFacts> readDatabaseFacts(const std::filesystem::path& file);

// Paths on the disc ("home/ann/big.iso.002") of the segment files whose whole set
// ("NAME.001" up to "NAME.NNN.end" in one folder) the index lists. Only these are
// joined: a file of the user's that is merely named like a segment is not one.
using SegmentPaths = std::unordered_set<std::string>;
SegmentPaths readSegmentPaths(const std::filesystem::path& file);
// Of the disc's own index database; none without one. workFolder: where SQLite's
// copy of the database is made.
SegmentPaths readSegmentPathsOf(discfs::DiscFileSystem& disc, const DiscFacts& facts,
                                const std::filesystem::path& workFolder);

struct IndexCheckOutcome {
    std::optional<DatabaseFacts> facts;
    std::string databasePath;    // the database's path on the disc
    std::string_view errorWord;  // when facts is empty
    std::string cause;           // what the word leaves unsaid
};

// The disc's own index database must be the one named by --database (when given)
// and must list files of at least one disc.
IndexCheckOutcome checkIndexDatabase(discfs::DiscFileSystem& disc, const DiscFacts& facts,
                                     std::string_view deviceId,
                                     const std::optional<std::string>& databaseOption,
                                     const std::filesystem::path& workFolder);

}  // namespace lodestack::unspool
