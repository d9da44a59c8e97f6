#pragma once
// The restore description file unspool reads for every run: where the files go,
// that split files are joined, where segments wait, and what happens to a file
// that already exists. UTF-16LE with a byte-order mark; paths line-safe.

#include <filesystem>
#include <string>
#include <vector>

#include "app/restore/job/restore_records.h"
#include "platform/result.h"

namespace lodestack::corvath {

inline constexpr const char* kRestoreDescriptionName = "Restore.txt";

std::vector<std::string> restoreDescriptionLines(const RestoreJobOptions& options);

// Writes "Restore.txt" into the temporary folder.
Result<std::filesystem::path> writeRestoreDescription(const RestoreJobOptions& options);

}  // namespace lodestack::corvath
