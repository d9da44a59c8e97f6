#pragma once
// The result of an archive job as the result window shows it and as the text
// report writes it: outcome, run time, the discs with their copies, and the
// report's lines.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/archive/job/archive_job.h"
#include "platform/result.h"

namespace lodestack::corvath {

enum class ResultKind { Failed, Cancelled, Finished };

// An ended job with what it was started with.
struct ArchiveResult {
    const ArchiveJobRequest& request;
    const ArchiveOutcome& outcome;
    bool stoppedAtFileCheck = false;  // the planner's file count differed from the screen's
};

struct OutcomeTexts {
    std::string_view statusKey;  // the result window's status
    std::string_view reportKey;  // the report's result line
};

// Decided in this order: the file count check failed, the operator ended the job,
// else finished.
ResultKind resultKind(const ArchiveResult& result);
const OutcomeTexts& outcomeTexts(ResultKind kind);

// "1:2:5" for 3725 seconds, "1:5" for 65; hours only from one hour on.
std::string runTimeText(std::int64_t seconds);

struct DiscRow {
    std::string title;  // "<time stamp>-<job name>-001"
    std::uint64_t written = 0;
    std::uint64_t copies = 0;
    bool complete() const { return written == copies; }
    std::string copiesText() const;  // "1 / 2"
};

// Discs are made in order with all their copies, so the finished count tells how
// many copies of each disc exist.
std::vector<DiscRow> discRows(const ArchiveOutcome& outcome);

// Every DiscInfo row of the index database: "title(serial)", or the title alone
// without a serial. Empty when the database cannot be opened or read.
std::vector<std::string> discInfoLines(const std::filesystem::path& database);

using TextLookup = std::function<std::string(std::string_view key)>;

std::vector<std::string> reportLines(const ArchiveResult& result, const TextLookup& text);
// The lines as the file holds them: UTF-8 with a byte-order mark, one line each.
std::string reportBytes(const std::vector<std::string>& lines);
// "<time stamp>-<job name>.txt"
std::string reportFileName(const ArchiveOutcome& outcome);

}  // namespace lodestack::corvath
