/*
 * Turns a finished job's RestoreSummary into three outputs: the result window's labels and rows
 * (buildResultView), the summary lines for the log, and the lines of the report file
 * (restoreReportLines), which writeRestoreReport saves. Each output lists the problem lists in one
 * fixed order: failed discs, missing discs, split segments, copy errors, missing destinations,
 * unverified files. Every user-facing text comes from the TextLookup by language key, with
 * positional arguments filled in by fillPlaceholders. Only the counts and the file paths are
 * formatted here.
 */
#include "app/restore/job/restore_report.h"

#include <cstdio>
#include <ctime>

#include "app/core/language/numbers.h"
#include "app/core/language/placeholders.h"
#include "app/restore/job/restore_texts.h"
#include "platform/fs/file_io.h"
#include "platform/text/text.h"

namespace lodestack::corvath {

namespace {

// "%0*d" takes the width from the argument list and pads with zeros, so month 3 at width 2 gives
// "03". The 16-byte buffer holds any int.
std::string padded(int value, int width) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", width, value);
    return text;
}

// Year, month, day, hour, minute and second of the start time, in local time.
std::vector<std::string> startTimeParts(std::int64_t startTime) {
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets below. The six parts are the
    // arguments that the "stStartTime" text and the report file name expect.
    const std::time_t time = startTime;
    std::tm local{};
    localtime_r(&time, &local);
    return {padded(local.tm_year + 1900, 4), padded(local.tm_mon + 1, 2), padded(local.tm_mday, 2),
            padded(local.tm_hour, 2),        padded(local.tm_min, 2),     padded(local.tm_sec, 2)};
}

std::string format(const TextLookup& text, std::string_view key,
                   const std::vector<std::string>& arguments) {
    return fillPlaceholders(text(key), arguments);
}

// "Index mode" is RestoreMode::OldPath, where files go back to the paths recorded in the reference
// index; any other mode restores under options.destination.
bool indexMode(const RestoreSummary& summary) {
    return summary.options.mode == RestoreMode::OldPath;
}

// Reads the five lists of pending discs, split segments, copy errors, missing destinations and
// unverified files. The failedDiscs list is not among them.
bool anythingOutstanding(const RestoreSummary& summary) {
    return !summary.pendingDiscs.empty() || !summary.splitSegments.empty() ||
           !summary.copyErrors.empty() || !summary.missingTargetDisks.empty() ||
           !summary.unverifiedFiles.empty();
}

// Bytes are shown in megabytes rounded up, so any non-zero byte count shows at least 1 MB.
std::string sizeLine(const RestoreSummary& summary) {
    return "File size: " + groupDigits(megabytesRoundedUp(summary.bytesRestored)) + " MB ( " +
           groupDigits(summary.filesRestored) + " files )";
}

// Three cases: outside index mode the destination is the single argument. In index mode with a
// reference index name that parseIndexName rejects, a fixed text is used. Otherwise the arguments
// are the job name followed by the six date parts, seven in all.
std::string modeLine(const RestoreSummary& summary, const TextLookup& text) {
    if (!indexMode(summary)) {
        return format(text, "Restore.RMNormalSpecialPath", {summary.options.destination});
    }
    const auto stamp = parseIndexName(summary.referenceIndex);
    if (!stamp) {
        return text("Restore.RMNODBOldPath");
    }
    std::vector<std::string> arguments{stamp->jobName};
    arguments.insert(arguments.end(), stamp->dateParts.begin(), stamp->dateParts.end());
    return format(text, "Restore.RMDBOldPath", arguments);
}

// Used only for missing destinations, whose target paths are absolute: "/a/b.txt" has folder "/a",
// which shows as "a".
std::string withoutLeadingSlash(std::string_view path) {
    return std::string(path.starts_with('/') ? path.substr(1) : path);
}

// Outside index mode the log always gets the "done" block. In index mode it gets the "aborted"
// block only when something is outstanding, and nothing at all otherwise.
void summaryLogLines(const RestoreSummary& summary, std::vector<std::string>& log) {
    if (!indexMode(summary)) {
        log.emplace_back("Job done...");
        log.push_back(sizeLine(summary));
        log.push_back("Disc finished: " + std::to_string(summary.discsRestored));
    } else if (anythingOutstanding(summary)) {
        log.emplace_back("Job aborted...");
        log.push_back("Job Name: " + referenceJobName(summary));
        log.push_back(sizeLine(summary));
        log.emplace_back("Failure:");
    }
}

// A row naming a file of a disc by its path there.
ResultRow discFileRow(const std::string& sourcePath, const std::string& discTitle,
                      std::string problem) {
    // The device id is dropped first, so the file and folder columns show the path as it stands on
    // the disc.
    const auto onDisc = pathOnDisc(sourcePath);
    return {{fileNamePart(onDisc), discTitle, std::move(problem), folderPart(onDisc)}};
}

// An unlabelled disc has an empty title; a language text stands in for it both in the rows and in
// the report.
std::string discTitleOf(const TFailedDisc& disc, const TextLookup& text) {
    return disc.discTitle.empty() ? text("Restore.stUnlabelledDisc") : disc.discTitle;
}

std::string copyProblem(const TCopyErrorInfo& failed, const TextLookup& text) {
    const std::string problem = text("Restore.stCopyError");
    return failed.cause.empty() ? problem : problem + ": " + failed.cause;
}

// Rows and log entries are appended in the same section order. A section's log heading appears
// only when its list is non-empty, and rows carry no heading, so the window's list is one flat
// table.
void problemRows(const RestoreSummary& summary, const TextLookup& text, ResultView& view) {
    auto& log = view.logLines;
    if (!summary.failedDiscs.empty()) {
        log.emplace_back("[Failed Discs]");
    }
    for (const auto& disc : summary.failedDiscs) {
        view.rows.push_back({{"", discTitleOf(disc, text), disc.cause, ""}});
        log.push_back(discTitleOf(disc, text) + ": " + disc.cause);
    }
    if (!summary.pendingDiscs.empty()) {
        log.emplace_back("[Missing Discs]");
    }
    for (const auto& title : summary.pendingDiscs) {
        view.rows.push_back({{"", title, text("Restore.stlackDisc"), ""}});
        log.push_back(title);
    }
    if (!summary.splitSegments.empty()) {
        log.emplace_back("[Restore-Failed Split Files]");
    }
    for (const auto& segment : summary.splitSegments) {
        view.rows.push_back(discFileRow(segment.sourcePath, segment.discTitle,
                                        text("Restore.stSplitFileNoComplete")));
        log.push_back("Restore split file: " + segment.sourcePath +
                      " failed cause occurred error: missing files");
    }
    if (!summary.copyErrors.empty()) {
        log.emplace_back("[Copy-Failed Files]");
    }
    for (const auto& failed : summary.copyErrors) {
        view.rows.push_back(
            discFileRow(failed.sourcePath, failed.discTitle, copyProblem(failed, text)));
        log.push_back(failed.cause.empty() ? failed.sourcePath
                                           : failed.sourcePath + " (" + failed.cause + ")");
    }
    if (!summary.missingTargetDisks.empty()) {
        log.emplace_back("[Disk NOT Exist]");
    }
    for (const auto& missing : summary.missingTargetDisks) {
        // Unlike the disc-file rows, this row splits the destination path, because the destination
        // itself is what is missing.
        view.rows.push_back(
            {{fileNamePart(missing.targetPath), missing.discTitle, text("Restore.stDiskNoExist"),
              withoutLeadingSlash(folderPart(missing.targetPath))}});
        log.push_back(missing.targetPath);
    }
    if (!summary.unverifiedFiles.empty()) {
        log.emplace_back("[Unverified Files]");
    }
    for (const auto& unverified : summary.unverifiedFiles) {
        view.rows.push_back(
            discFileRow(unverified.sourcePath, unverified.discTitle, text("Restore.stUnverified")));
        log.push_back(unverified.sourcePath + " restored as " + unverified.restoredPath);
    }
}

// The search covers every line of the report so far, not only the current section, and ignores
// case. A split-file name equal to any earlier line is therefore left out.
bool reportHolds(const std::vector<std::string>& lines, std::string_view line) {
    for (const auto& existing : lines) {
        if (text::equalsIgnoreCase(existing, line)) {
            return true;
        }
    }
    return false;
}

// Each non-empty section is written as its heading text, then one line per entry, then an empty
// line; empty sections leave no trace.
void problemLines(const RestoreSummary& summary, const TextLookup& text,
                  std::vector<std::string>& lines) {
    if (!summary.failedDiscs.empty()) {
        lines.push_back(text("Restore.stFailedDiscItem"));
        for (const auto& disc : summary.failedDiscs) {
            lines.push_back(
                format(text, "Restore.stFailedDiscOf", {discTitleOf(disc, text), disc.cause}));
        }
        lines.emplace_back();
    }
    if (!summary.pendingDiscs.empty()) {
        lines.push_back(text("Restore.stlackDiscItem"));
        lines.insert(lines.end(), summary.pendingDiscs.begin(), summary.pendingDiscs.end());
        lines.emplace_back();
    }
    if (!summary.splitSegments.empty()) {
        lines.push_back(text("Restore.stSplitFileItem"));
        for (const auto& segment : summary.splitSegments) {
            // Several segments of one file give one line.
            auto name = restoredSplitName(summary, segment);
            // Several segments of one split file map to the same restored name, so only the first
            // of them adds a line.
            if (!reportHolds(lines, name)) {
                lines.push_back(std::move(name));
            }
        }
        lines.emplace_back();
    }
    if (!summary.copyErrors.empty()) {
        lines.push_back(text("Restore.stCopyErrorItem"));
        for (const auto& failed : summary.copyErrors) {
            // The key is chosen by whether unspool gave a cause, so the version without a cause
            // has no empty cause placeholder.
            lines.push_back(failed.cause.empty()
                                ? format(text, "Restore.stCopyErrorOfDisc",
                                         {failed.targetPath, failed.discTitle})
                                : format(text, "Restore.stCopyErrorOfDiscCause",
                                         {failed.targetPath, failed.discTitle, failed.cause}));
        }
        lines.emplace_back();
    }
    if (!summary.missingTargetDisks.empty()) {
        lines.push_back(text("Restore.stDiskNoExistItem"));
        for (const auto& missing : summary.missingTargetDisks) {
            lines.push_back(missing.targetPath);
        }
        lines.emplace_back();
    }
    if (!summary.unverifiedFiles.empty()) {
        lines.push_back(text("Restore.stUnverifiedItem"));
        for (const auto& unverified : summary.unverifiedFiles) {
            // The unverified entry names where the bytes went first, then the file's path on the
            // disc and its disc title.
            lines.push_back(format(text, "Restore.stUnverifiedOfDisc",
                                   {unverified.restoredPath, pathOnDisc(unverified.sourcePath),
                                    unverified.discTitle}));
        }
        lines.emplace_back();
    }
}

}  // namespace

std::string referenceJobName(const RestoreSummary& summary) {
    const auto stamp = parseIndexName(summary.referenceIndex);
    return stamp ? stamp->jobName : std::string();
}

// The segment suffix is cut from the path on the disc, so "Movie.avi.003.end" yields "Movie.avi".
// In OldPath mode that path is rooted at "/". Otherwise it is joined under the destination, with
// the disc title as an extra folder when discTitleFolder is set.
std::string restoredSplitName(const RestoreSummary& summary, const TSplitInfo& segment) {
    const std::string relative = withoutSegmentSuffix(pathOnDisc(segment.sourcePath));
    const auto& options = summary.options;
    if (options.mode == RestoreMode::OldPath) {
        return "/" + relative;
    }
    if (options.discTitleFolder) {
        return options.destination + "/" + segment.discTitle + "/" + relative;
    }
    return options.destination + "/" + relative;
}

ResultView buildResultView(const RestoreSummary& summary, const TextLookup& text) {
    ResultView view;
    view.modeLine = modeLine(summary, text);
    // The disc total is derived as restored plus failed; the summary carries no separate total.
    view.discsLine =
        format(text, "Restore.stOKBadInfo",
               {std::to_string(summary.discsRestored + summary.discsFailed),
                std::to_string(summary.discsRestored), std::to_string(summary.discsFailed)});
    view.filesLine = format(text, "Restore.stFileInfo",
                            {groupDigits(summary.filesRestored),
                             groupDigits(megabytesRoundedUp(summary.bytesRestored))});
    summaryLogLines(summary, view.logLines);
    problemRows(summary, text, view);
    return view;
}

// The six zero-padded parts are joined without separators into 14 digits, the same stamp layout
// that parseIndexName expects for index names.
std::string proposedReportName(const RestoreSummary& summary, const TextLookup& text) {
    std::string name;
    for (const auto& part : startTimeParts(summary.startTime)) {
        name += part;
    }
    return name + "-" + text("Restore.stRestoreReport") + ".txt";
}

std::vector<std::string> restoreReportLines(const RestoreSummary& summary, const TextLookup& text) {
    std::vector<std::string> lines;
    lines.push_back(format(text, "Restore.stStartTime", startTimeParts(summary.startTime)));
    lines.push_back(
        indexMode(summary)
            ? format(text, "Restore.stRestoreIndexMode", {referenceJobName(summary)})
            : format(text, "Restore.stRestoreNormalMode", {summary.options.destination}));
    lines.push_back(format(text, "Restore.stRunCopies",
                           {std::to_string(summary.discsRestored + summary.discsFailed)}));
    lines.push_back(
        format(text, "Restore.stSuccessCopies", {std::to_string(summary.discsRestored)}));
    lines.push_back(format(text, "Restore.stFailCopies", {std::to_string(summary.discsFailed)}));
    lines.push_back(format(text, "Restore.stRestoreFiles", {groupDigits(summary.filesRestored)}));
    lines.push_back(format(text, "Restore.stRestoreFileSize",
                           {groupDigits(megabytesRoundedUp(summary.bytesRestored))}));
    // Present only once a disc with checksum lists was restored. Otherwise the line is left out
    // rather than reporting zero.
    if (summary.filesVerified) {
        lines.push_back(
            format(text, "Restore.stVerifiedFiles", {groupDigits(*summary.filesVerified)}));
    }
    lines.emplace_back();
    // The error heading belongs to the non-index-mode report only; index-mode reports go straight
    // into the problem sections.
    if (!indexMode(summary)) {
        lines.push_back(text("Restore.stErrorReport"));
        lines.emplace_back();
    }
    problemLines(summary, text, lines);
    return lines;
}

Result<void> writeRestoreReport(const std::filesystem::path& file,
                                const std::vector<std::string>& lines) {
    // The file starts with the UTF-8 byte-order mark, and every line, the last included, ends with
    // CR LF. The text is handed to fs::writeFileAtomically in one call, and its result is returned
    // as is.
    std::string bytes = "\xEF\xBB\xBF";
    for (const auto& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return fs::writeFileAtomically(file, bytes);
}

}  // namespace lodestack::corvath
