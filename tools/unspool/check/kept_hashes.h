#pragma once
// The digests the catalogue keeps for the files of a job's discs (table FileHash of
// the job's kept index database), for the disc in the drive. A database made before
// per-file hashes has no such table: it then holds no hashes, which is no error.

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

#include "platform/checksums/checksums.h"
#include "platform/result.h"

namespace lodestack::unspool {

struct KeptHashes {
    bool present = false;  // the database has a FileHash table
    // By path on the disc ("home/ann/Docs/a.txt").
    std::unordered_map<std::string, checksums::Sha256Digest> digests;
    std::int64_t unusableRows = 0;  // a digest that is not 64 hex digits
};

// The hashes of the disc whose cleaned volume label is discLabel. An error when the
// database cannot be read or the disc is not one of its job's discs.
Result<KeptHashes> readKeptHashes(const std::filesystem::path& database,
                                  const std::string& discLabel);

// Where the catalogue keeps the index database of the disc's job: "<job id>.db" in the
// database folder (the DatabasePath setting, else the data folder's "Database").
std::filesystem::path keptDatabaseOf(const std::string& discLabel);

}  // namespace lodestack::unspool
