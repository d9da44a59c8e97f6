// The restore driver and unspool: its reports, the disc errors and the retry of
// failed files.
#include <algorithm>

#include "app/core/language/numbers.h"
#include "app/restore/job/restore_job.h"
#include "app/restore/job/restore_job_detail.h"
#include "app/restore/job/restore_texts.h"

namespace lodestack::corvath {

using namespace restore_detail;

namespace {

// This is how many times an autoloader disc reported as missing is reseated and read again before
// it fails as NoDisc.
constexpr int kNoDiscReseats = 3;

// "<job id>-002" -> "<job id>-<nnn>"
std::string discTitleOfNumber(std::string_view title, int discNumber) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%03d", discNumber);
    // Drops the last four characters of title and appends a dash and the three-digit number. For
    // example, "JOB-002" with 5 gives "JOB-005". A title shorter than four characters gives only
    // the suffix.
    return std::string(title.substr(0, title.size() >= 4 ? title.size() - 4 : 0)) + suffix;
}

// Removes only the first matching title and reports whether one was there.
bool eraseTitle(std::vector<std::string>& titles, const std::string& title) {
    const auto found = std::find(titles.begin(), titles.end(), title);
    if (found == titles.end()) {
        return false;
    }
    titles.erase(found);
    return true;
}

}  // namespace

// --- Reports of unspool ------------------------------------------------------

void RestoreJob::onToolReport(const ToolReport& report) {
    // Items not listed below are ignored.
    const std::string& item = report.item;
    if (item == "Label") {
        onLabel(report);
    } else if (item == "Database") {
        onDatabase(report);
    } else if (item == "Disc") {
        onDisc(report);
    } else if (item == "QtySize") {
        log("Job: " + m_jobName);
        log("Date: " + m_jobDate);
        log("Size: " + groupDigits(number<std::int64_t>(report.value)) + " MB (" +
            groupDigits(number<std::int64_t>(report.key)) + " files)");
        log("Discs: " + std::to_string(m_jobDiscCount));
    } else if (item == "Start") {
        log("Start to restore disc: " + m_discTitle);
        memo("Restore.stCopyFile");
    } else if (item == "End") {
        m_unspool.finalReportSeen = true;
        endOfDisc();
    } else if (item == "ChkEnd") {
        m_unspool.finalReportSeen = true;
        onChkEnd(report);
    } else if (item == "CheckEnd") {
        m_unspool.finalReportSeen = true;
        onCheckEnd();
    } else if (item == "Error") {
        onError(report.value, report.value2);
    } else if (item == "CopyError") {
        // Outside index mode, the record carries the file count and size from the last ChkEnd.
        // onChkEnd matches on these to tell readings of the same disc apart. In index mode they
        // keep the record's defaults.
        m_discHasErrors = true;
        TCopyErrorInfo record;
        if (!indexMode()) {
            record.discFileCount = m_discFileCount;
            record.discSize = m_discSize;
        }
        record.fileSize = number<std::uint64_t>(report.key);
        record.discTitle = m_discTitle;
        record.sourcePath = report.value;
        record.targetPath = report.value2;
        m_summary.copyErrors.push_back(std::move(record));
    } else if (item == "Cause") {
        onCopyErrorCause(report.value);
    } else if (item == "Split") {
        // A Combine report drops every recorded segment whose copy path contains its value, so
        // only segments never joined stay listed for retries.
        m_summary.splitSegments.push_back({m_discTitle, report.value, report.value2});
    } else if (item == "Combine") {
        std::erase_if(m_summary.splitSegments, [&](const TSplitInfo& segment) {
            return contains(segment.copyPath, report.value);
        });
    } else if (item == "File") {
        // In a File report, key is the number of files and value is the number of bytes. An
        // Assembly report counts one file of key bytes.
        m_summary.filesRestored += number<std::int64_t>(report.key);
        m_summary.bytesRestored += number<std::uint64_t>(report.value);
    } else if (item == "Verified") {
        onVerified(report);
    } else if (item == "Assembly") {
        m_summary.filesRestored += 1;
        m_summary.bytesRestored += number<std::uint64_t>(report.key);
        log("Restore split file: " + report.value + " successfully.");
    } else if (item == "DiskFull") {
        m_unspool.finalReportSeen = true;
        onDiskFull();
    } else if (item == "Unverified") {
        // Not restored as archived: the disc counts as failed and the file is named.
        m_discHasErrors = true;
        m_summary.unverifiedFiles.push_back({m_discTitle, report.value, report.value2});
        log("Not proven against the disc's checksums: " + report.value + ", restored as " +
            report.value2);
    } else if (item == "DiskNoExist") {
        m_discHasErrors = true;
        m_summary.missingTargetDisks.push_back({m_discTitle, report.value});
    } else if (item == "RestorePath") {
        m_reportedRestorePath = report.value;
    }
}

// A label starts a new disc. The title now names this disc, and its error flag is cleared; the
// announcement depends on m_announceDisc.
void RestoreJob::onLabel(const ToolReport& report) {
    m_discTitle = report.value;
    m_unspool.labelled = true;
    if (m_announceDisc) {
        memo("Restore.stDetectDisc", {m_discTitle});
        log(m_discTitle + ", " + groupDigits(number<std::int64_t>(report.key)) + " MB");
    }
    m_discHasErrors = false;
}

// The cause of the failed copy reported just before.
void RestoreJob::onCopyErrorCause(const std::string& cause) {
    // A Cause with no copy error before it is ignored. Otherwise it is attached to the newest
    // record.
    if (m_summary.copyErrors.empty()) {
        return;
    }
    TCopyErrorInfo& failed = m_summary.copyErrors.back();
    failed.cause = cause;
    log("Copy of " + failed.sourcePath + " failed: " + cause);
    memo("Restore.stCopyErrorCause", {pathOnDisc(failed.sourcePath), cause});
}

void RestoreJob::onVerified(const ToolReport& report) {
    const auto verified = number<std::int64_t>(report.key);
    // filesVerified stays unset until the first Verified report, which starts the total from 0.
    m_summary.filesVerified = m_summary.filesVerified.value_or(0) + verified;
    log("Verified files: " + std::to_string(verified));
    memo("Restore.stVerifiedFiles", {groupDigits(verified)});
}

void RestoreJob::onDatabase(const ToolReport& report) {
    log("Reference Index found.");
    m_jobDate = report.key;
    m_summary.referenceIndex = report.value;
    std::vector<std::string> arguments;
    // An index name that does not parse still gives the memo, only without arguments.
    if (const auto stamp = parseIndexName(report.value)) {
        arguments.push_back(stamp->jobName);
        arguments.insert(arguments.end(), stamp->dateParts.begin(), stamp->dateParts.end());
    }
    memo("Restore.stStartRestore", arguments);
}

// Every title of the job is derived from the current disc's title and marked pending, and the disc
// list window is opened before the first title. The current disc is then removed. For example,
// title "J-002" with key 3 lists J-001, J-002 and J-003, and leaves J-001 and J-003 pending.
void RestoreJob::onDisc(const ToolReport& report) {
    m_jobDiscCount = number<std::int32_t>(report.key);
    m_jobName = report.value;
    for (int discNumber = 1; discNumber <= m_jobDiscCount; ++discNumber) {
        const std::string title = discTitleOfNumber(m_discTitle, discNumber);
        m_summary.pendingDiscs.push_back(title);
        if (discNumber == 1 && !m_ports.discList.open()) {
            log("The disc list window did not open; the job goes on without it.");
        }
        m_ports.discList.sendStatus(discNumber, title, "");
    }
    eraseTitle(m_summary.pendingDiscs, m_discTitle);
    m_checkFirst = true;
}

// key is the disc's file count and value its size. If no copy error matches this disc's title,
// count and size, the copy run starts. Otherwise only that disc's failed files are retried and the
// disc ends without copying again.
void RestoreJob::onChkEnd(const ToolReport& report) {
    m_discFileCount = number<std::int32_t>(report.key);
    m_discSize = number<std::int64_t>(report.value);
    const auto sameDisc = [this](const TCopyErrorInfo& record) {
        return record.discTitle == m_discTitle && record.discFileCount == m_discFileCount &&
               record.discSize == m_discSize;
    };
    if (std::none_of(m_summary.copyErrors.begin(), m_summary.copyErrors.end(), sameDisc)) {
        copyRun();
        return;
    }
    retryCopyErrors(sameDisc);
    endOfDisc();
}

// A title still pending is a first visit, so the disc is copied. A title no longer pending has
// been restored before, so only its failed files are retried.
void RestoreJob::onCheckEnd() {
    if (eraseTitle(m_summary.pendingDiscs, m_discTitle)) {
        copyRun();
        return;
    }
    if (!m_summary.copyErrors.empty()) {
        retryCopyErrors(
            [this](const TCopyErrorInfo& record) { return record.discTitle == m_discTitle; });
    }
    endOfDisc();
}

void RestoreJob::retryCopyErrors(const std::function<bool(const TCopyErrorInfo&)>& belongs) {
    memo("Restore.stCopyFile");
    log("Retry to restore disc: " + m_discTitle);
    // A copy of the list: a retry changes it.
    const auto records = m_summary.copyErrors;
    for (const auto& record : records) {
        // One failed retry marks the disc with errors, and the remaining records are still tried.
        if (belongs(record) && !retryOne(record)) {
            m_discHasErrors = true;
        }
    }
}

bool RestoreJob::retryOne(const TCopyErrorInfo& record) {
    RetryRequest request;
    request.record = record;
    // The request carries every recorded split copy path, not just this disc's, and the segments
    // the retry consumed are removed afterwards.
    for (const auto& segment : m_summary.splitSegments) {
        request.splitCopyPaths.push_back(segment.copyPath);
    }
    request.mode = m_summary.options.mode;
    request.discTitleFolder = m_summary.options.discTitleFolder;
    request.destination = m_summary.options.destination;
    request.reportedRestorePath = m_reportedRestorePath;
    const RetryResult result = m_ports.retry.run(request);
    for (const auto& removed : result.removedSplitCopies) {
        std::erase_if(m_summary.splitSegments,
                      [&](const TSplitInfo& segment) { return segment.copyPath == removed; });
    }
    // countedAsFile and joined each add one file, so a retry that does both counts two.
    if (result.countedAsFile) {
        m_summary.filesRestored += 1;
        m_summary.bytesRestored += record.fileSize;
    }
    if (result.joined) {
        m_summary.filesRestored += 1;
        m_summary.bytesRestored += result.joined->bytes;
        log("Restore split file: " + result.joined->path + " successfully.");
    }
    if (result.failedJoin) {
        memo("Restore.stJoinFailed", {*result.failedJoin});
    }
    if (!result.succeeded) {
        log("Retry of " + record.sourcePath + " failed: " + result.problem);
        return false;
    }
    // On success, every record with the same source, target and disc title is removed.
    std::erase_if(m_summary.copyErrors, [&](const TCopyErrorInfo& listed) {
        return listed.sourcePath == record.sourcePath && listed.targetPath == record.targetPath &&
               listed.discTitle == record.discTitle;
    });
    return true;
}

void RestoreJob::onError(const std::string& value, const std::string& cause) {
    struct DiscError {
        std::string_view value;
        std::string_view memoKey;
        DiscOutcome outcome;
    };
    // Values must match exactly. Both index errors share the NoIndex outcome and are told apart by
    // value below.
    static constexpr std::array<DiscError, 5> kDiscErrors{{
        {"No disc", "Restore.stErrNoDisc", DiscOutcome::NoDisc},
        {"blank", "Restore.stErrRecognizeDisc", DiscOutcome::Unreadable},
        {"No label", "Restore.stErrRecognizeDisc", DiscOutcome::Unreadable},
        {"No index", "Restore.stErrNoDiscIndex", DiscOutcome::NoIndex},
        {"Database unsuited", "Restore.stErrIndexFile", DiscOutcome::NoIndex},
    }};
    const auto found = std::find_if(kDiscErrors.begin(), kDiscErrors.end(),
                                    [&](const DiscError& entry) { return entry.value == value; });
    if (found == kDiscErrors.end()) {
        // A check that changes nothing by itself; the exit notice ends the wait and names it.
        m_unspool.failedCheck = cause.empty() ? value : value + " (" + cause + ")";
        return;
    }
    m_unspool.finalReportSeen = true;
    switch (found->outcome) {
        case DiscOutcome::NoDisc:
            log("Restore failure cause occurred error: No disc found.");
            // Only an autoloader disc is reseated. The counter allows three read attempts after
            // opening and closing the tray; once it reaches 3, the disc fails as NoDisc.
            if (autoloader() && m_noDiscRetries < kNoDiscReseats) {
                ++m_noDiscRetries;
                openTray();
                closeTray();
                runUnspool();
                return;
            }
            break;
        case DiscOutcome::Unreadable:
            log("Restore failure cause occurred error: Disc is invalid.");
            break;
        // This branch covers only NoIndex, from either "No index" or "Database unsuited".
        default:
            if (value == "No index") {
                log("Occurred error:  Reference Index not found.");
                log("Restore failure cause occurred error: Index not found.");
            } else {
                log("Restore failure cause occurred error: Index not matched.");
            }
            break;
    }
    if (!cause.empty()) {
        log("Cause: " + cause);
    }
    // failDisc receives the looked-up text of the memo key as the summary line, together with the
    // raw cause.
    failDisc(found->outcome, m_ports.text(found->memoKey), cause);
}

void RestoreJob::onDiskFull() {
    memo("Restore.stErrDiskFull");
    while (true) {
        // A positive answer starts the copy run again. Confirming the end instead closes the disc
        // with errors, and declining both asks again.
        if (positive(m_ports.ui.ask("TfrmDiskFull"))) {
            copyRun();
            return;
        }
        if (confirmEnd()) {
            m_discHasErrors = true;
            endOfDisc();
            return;
        }
    }
}

}  // namespace lodestack::corvath
