#pragma once
// The result of a restore job as the operator reads it: the lines of the result
// window (mode, counts, one row per problem), the summary written to the log, and
// the report file (UTF-8 with a byte-order mark).

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/restore/job/restore_records.h"
#include "platform/result.h"

namespace lodestack::corvath {

// The text of a language key.
using TextLookup = std::function<std::string(std::string_view key)>;

struct ResultRow {
    std::array<std::string, 4> columns;  // file, disc title, problem, folder
};

struct ResultView {
    std::string modeLine;
    std::string discsLine;  // stOKBadInfo
    std::string filesLine;  // stFileInfo
    std::vector<ResultRow> rows;
    std::vector<std::string> logLines;
};

ResultView buildResultView(const RestoreSummary& summary, const TextLookup& text);

// The job name in the reference index's file name; empty without one.
std::string referenceJobName(const RestoreSummary& summary);

// Where a split file would have been restored, from one of its segments.
std::string restoredSplitName(const RestoreSummary& summary, const TSplitInfo& segment);

// "<start time>-<Restore.stRestoreReport>.txt"
std::string proposedReportName(const RestoreSummary& summary, const TextLookup& text);

std::vector<std::string> restoreReportLines(const RestoreSummary& summary, const TextLookup& text);

Result<void> writeRestoreReport(const std::filesystem::path& file,
                                const std::vector<std::string>& lines);

}  // namespace lodestack::corvath
