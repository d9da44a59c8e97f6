/*
 * Turns an ended archive job into what the result window and the text report show. resultKind
 * picks Failed, Cancelled or Finished from the file count check and the abort flag, and that kind
 * indexes a table of status and report text keys. discRows derives each disc's written copies from
 * the finished total, and discInfoLines reads disc titles and serials from the job's index
 * database through SQLite. reportLines joins the header, those disc lines and the source list, and
 * reportBytes turns them into the file's bytes.
 */
#include "app/archive/screen/archive_report.h"

#include <sqlite3.h>

#include <array>
#include <memory>

#include "app/archive/job/job_texts.h"
#include "app/core/language/placeholders.h"

namespace lodestack::corvath {

namespace {

// Entries follow ResultKind's order (Failed, Cancelled, Finished) because outcomeTexts indexes
// this array by the enum's value; reordering either one swaps the texts.
constexpr std::array<OutcomeTexts, 3> kOutcomeTexts{{
    {"Archive.stBWRSFailed", "Archive.stArchiveResultFailed"},
    {"Archive.stBWRSCanceled", "Archive.stArchiveResultCanceled"},
    {"Archive.stBWRSFinished", "Archive.stArchiveResultOK"},
}};

// Deleters let unique_ptr close the database and finalize the statement on every return path.
struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// A negative column comes from columnIndex not finding the name and gives empty text, as does a
// NULL value; otherwise the bytes are copied by their reported length.
std::string columnText(sqlite3_stmt* statement, int column) {
    if (column < 0) {
        return {};
    }
    const auto* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                : std::string();
}

// Linear, exact comparison of the result's column names; -1 when no column matches.
int columnIndex(sqlite3_stmt* statement, std::string_view name) {
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
        if (name == sqlite3_column_name(statement, column)) {
            return column;
        }
    }
    return -1;
}

}  // namespace

ResultKind resultKind(const ArchiveResult& result) {
    if (result.stoppedAtFileCheck) {
        return ResultKind::Failed;
    }
    return result.outcome.abortRequested ? ResultKind::Cancelled : ResultKind::Finished;
}

const OutcomeTexts& outcomeTexts(ResultKind kind) {
    return kOutcomeTexts[static_cast<std::size_t>(kind)];
}

// Negative times clamp to zero; fields are not zero-padded, so 59 gives "0:59" and 3600 gives
// "1:0:0".
std::string runTimeText(std::int64_t seconds) {
    seconds = std::max<std::int64_t>(seconds, 0);
    std::string text;
    if (seconds >= 3600) {
        text = std::to_string(seconds / 3600) + ":";
    }
    return text + std::to_string(seconds % 3600 / 60) + ":" + std::to_string(seconds % 60);
}

std::string DiscRow::copiesText() const {
    return std::to_string(written) + " / " + std::to_string(copies);
}

// copies is forced to at least 1, so the division cannot be by zero. Example: copies 2, finished
// 5, discCount 4 gives fullDiscs 2; discs 1 and 2 show 2 written, disc 3 shows 5 % 2 = 1 and disc
// 4 shows 0.
std::vector<DiscRow> discRows(const ArchiveOutcome& outcome) {
    const auto copies = static_cast<std::uint64_t>(std::max(outcome.copies, 1));
    const auto finished = static_cast<std::uint64_t>(std::max(outcome.finished, 0));
    const auto discCount = static_cast<std::uint64_t>(std::max(outcome.discCount, 0));
    const std::uint64_t fullDiscs = finished / copies;
    std::vector<DiscRow> rows;
    rows.reserve(discCount);
    for (std::uint64_t disc = 1; disc <= discCount; ++disc) {
        DiscRow row;
        row.title = outcome.jobId + "-" + threeDigits(static_cast<int>(disc));
        row.copies = copies;
        row.written = disc <= fullDiscs ? copies : disc == fullDiscs + 1 ? finished % copies : 0;
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<std::string> discInfoLines(const std::filesystem::path& database) {
    sqlite3* raw = nullptr;
    // The handle is wrapped before the result is checked, so it is closed on the failure path too.
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK) {
        return {};
    }
    sqlite3_stmt* rawStatement = nullptr;
    // Selecting every column and finding the two by name means a missing column yields empty text,
    // while a missing table or failed prepare yields an empty list.
    if (sqlite3_prepare_v2(db.get(), "select * from DiscInfo", -1, &rawStatement, nullptr) !=
        SQLITE_OK) {
        return {};
    }
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    const int titleColumn = columnIndex(statement.get(), "DiscTitle");
    const int serialColumn = columnIndex(statement.get(), "DiscSerial");
    std::vector<std::string> lines;
    // Stepping stops at the first result that is not a row, errors included, and keeps the lines
    // read up to then.
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const std::string title = columnText(statement.get(), titleColumn);
        const std::string serial = columnText(statement.get(), serialColumn);
        lines.push_back(serial.empty() ? title : title + "(" + serial + ")");
    }
    return lines;
}

// Layout: job name, disc type, start time, index choice, copies and the result line, a blank line,
// the disc list heading and its lines, another blank line, then the archive list heading followed
// by each source path.
std::vector<std::string> reportLines(const ArchiveResult& result, const TextLookup& text) {
    const auto& outcome = result.outcome;
    const auto& request = result.request;
    const auto& texts = outcomeTexts(resultKind(result));
    std::vector<std::string> lines{
        text("BurnSetting.stJobName") + " " + outcome.jobName,
        fillPlaceholders(text("Archive.stDiscType"),
                         {std::string(discTypeInfo(request.discType).name)}),
        fillPlaceholders(text("Archive.stArchiveTime"), {outcome.startTimeText}),
        fillPlaceholders(text("Archive.stIncludeIndex"), {request.writeIndex ? "Yes" : "No"}),
        text("BurnSetting.stCopies") + " " + std::to_string(request.copies),
        fillPlaceholders(text(texts.reportKey),
                         {std::to_string(outcome.finished), std::to_string(outcome.failed)}),
        "",
        text("Archive.stDiscList"),
    };
    for (auto& disc : discInfoLines(outcome.keptDatabase)) {
        lines.push_back(std::move(disc));
    }
    lines.emplace_back();
    lines.push_back(text("Archive.stArchiveList"));
    lines.insert(lines.end(), request.sources.begin(), request.sources.end());
    return lines;
}

// Every line, the last one included, ends with a newline; an empty list gives just the byte-order
// mark.
std::string reportBytes(const std::vector<std::string>& lines) {
    std::string bytes = "\xEF\xBB\xBF";
    for (const auto& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

std::string reportFileName(const ArchiveOutcome& outcome) {
    return outcome.jobId + ".txt";
}

}  // namespace lodestack::corvath
