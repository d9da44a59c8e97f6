/*
 * Performs one unspool run on one disc. It opens the drive named by --target, checks the disc and
 * reports its label and size. With --checksums it only proves the disc's files. Otherwise it reads
 * and checks the restore description and, for OldPath, the index database. It then builds the copy
 * list and either reports the counts (--checkdisc) or checks free space, copies, joins segments
 * and names missing files. The Run class holds the drive, the checked disc and the settings, which
 * later steps read. So the order in operator() matters: later steps dereference values that only
 * the earlier steps have filled in.
 */
#include "tools/unspool/unspool_run.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>

#include "discfs/disc_path.h"
#include "platform/fs/folders.h"
#include "tools/common/conflict_names.h"
#include "tools/common/tool_common.h"
#include "tools/unspool/assembly/reassembler.h"
#include "tools/unspool/check/check_run.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/file_copier.h"
#include "tools/unspool/copy/file_proof.h"
#include "tools/unspool/copy/segment_claim.h"
#include "tools/unspool/description/restore_description.h"
#include "tools/unspool/disc/disc_check.h"
#include "tools/unspool/index/index_database.h"

namespace lodestack::unspool {
namespace {

// Sizes are reported in whole MiB; integer division drops any remainder, so 5,000,000 bytes is
// reported as 4.
constexpr std::uint64_t kMiB = 1024 * 1024;

// Why the folder cannot be used; nothing when it is there.
std::optional<std::string> folderProblem(const std::string& folder) {
    if (folder.empty()) {
        return "no folder is given";
    }
    std::error_code error;
    // Creating the folder, parent folders included, also tests that it can be made. As a side
    // effect, folders are created even when a later check fails.
    std::filesystem::create_directories(folder, error);
    if (error) {
        return "cannot make " + folder + ": " + error.message();
    }
    if (!std::filesystem::is_directory(folder, error)) {
        return folder + " is no folder";
    }
    return std::nullopt;
}

struct SettingsProblem {
    std::string_view word;
    std::string cause;
};

// The first failed check of the settings, in the order the caller expects them.
std::optional<SettingsProblem> settingsProblem(const RestoreSettings& settings) {
    // The checks run in this order: mode, restore folder (skipped for OldPath), temporary folder
    // (only when combining), then policy. For example, OldPath with combine off and no policy
    // gives kRestoreOption.
    if (!settings.mode) {
        return SettingsProblem{error_word::kRestoreItem, "the description names no restore mode"};
    }
    if (*settings.mode != RestoreMode::OldPath) {
        if (auto problem = folderProblem(settings.restoreFolder)) {
            return SettingsProblem{error_word::kRestorePath, *problem};
        }
    }
    if (settings.combine) {
        if (auto problem = folderProblem(settings.temporaryFolder)) {
            return SettingsProblem{error_word::kTempPath, *problem};
        }
    }
    if (!settings.policy) {
        return SettingsProblem{error_word::kRestoreOption,
                               "the description names no choice for existing files"};
    }
    return std::nullopt;
}

// A sub-folder named after the disc, under a name not yet taken.
RestoreFolder discTitleFolder(const std::string& restoreFolder, const std::string& label) {
    const RestoreFolder parent{restoreFolder, {}, false};
    // A name counts as taken when any entry already exists under the restore folder, so
    // firstFreeName never picks an existing file or folder.
    const auto taken = [&](const std::string& name) { return entryExists(parent.pathOf(name)); };
    return parent.child(tools::firstFreeName(label, false, taken));
}

class Run {
public:
    // Without --target the device id is empty, and operator() then passes a null drive to
    // checkDisc.
    Run(const tools::CommandLine& line, const UnspoolPorts& ports)
        : m_line(line),
          m_ports(ports),
          m_reports(ports.channel, ports.console),
          m_deviceId(line.value("--target").value_or("")),
          m_checkOnly(line.flag("--checkdisc")) {}

    void operator()() {
        m_drive = m_deviceId.empty() ? nullptr : m_ports.openDrive(m_deviceId);
        DiscCheckOutcome checked = checkDisc(m_drive.get());
        if (!checked.disc) {
            // A disc that fails the check ends the run with the error word checkDisc gives.
            return m_reports.error(checked.errorWord);
        }
        m_disc = std::move(*checked.disc);
        m_reports.label(m_disc.facts.totalBytes / kMiB, m_disc.facts.label);
        // --checksums ends the run here, before the restore description is read, so it needs no
        // --source.
        if (m_line.flag("--checksums")) {
            return checkDiscFiles(m_disc, *m_drive, m_deviceId, m_line.value("--catalogue"),
                                  m_reports);
        }
        // checkDatabase runs only after the settings have been read, because it dereferences the
        // mode.
        if (readSettings() && checkDatabase()) {
            restore();
        }
    }

private:
    bool readSettings() {
        const auto source = m_line.value("--source");
        // A missing --source becomes the same kSource error as a description that cannot be read.
        auto settings = source ? readRestoreDescription(*source)
                               : Result<RestoreSettings>(makeError("no restore description"));
        if (!settings) {
            m_reports.error(error_word::kSource, settings.error().message);
            return false;
        }
        m_settings = std::move(*settings);
        if (const auto problem = settingsProblem(m_settings)) {
            m_reports.error(problem->word, problem->cause);
            return false;
        }
        return true;
    }

    // Where the run's own files go: the job's temporary folder, or without one (split
    // files not joined) the data folder's.
    std::filesystem::path workFolder() const {
        return m_settings.temporaryFolder.empty()
                   ? fs::dataFolder() / "Temp"
                   : std::filesystem::path(m_settings.temporaryFolder);
    }

    bool checkDatabase() {
        // Only OldPath needs the index database; other modes go straight on.
        if (*m_settings.mode != RestoreMode::OldPath) {
            return true;
        }
        const auto databaseOption = m_line.value("--database");
        const IndexCheckOutcome index = checkIndexDatabase(
            *m_disc.fileSystem, m_disc.facts, m_deviceId, databaseOption, workFolder());
        if (!index.facts) {
            m_reports.error(index.errorWord, index.cause);
            return false;
        }
        // When --database names the file, the database, disc and quantity reports are not sent.
        if (!databaseOption) {
            m_reports.database(index.facts->createTime, index.databasePath);
            m_reports.disc(index.facts->largestDiscIndex, index.facts->jobName);
            m_reports.quantityAndSize(index.facts->dataQty, index.facts->dataSize);
        }
        // For OldPath, --checkdisc stops here with checkEnd, so restore's own check-only path is
        // reached only in the other modes.
        if (m_checkOnly) {
            m_reports.checkEnd();
            return false;
        }
        return true;
    }

    void restore() {
        RestoreFolder root{m_settings.restoreFolder, {}, false};
        // DiscTitlePath restores into a fresh sub-folder named from the disc label and reports
        // where that is.
        if (*m_settings.mode == RestoreMode::DiscTitlePath) {
            root = discTitleFolder(m_settings.restoreFolder, m_disc.facts.label);
            m_reports.restorePath(root.text());
        }
        m_reports.printEnumerating();
        const SegmentPaths segments =
            readSegmentPathsOf(*m_disc.fileSystem, m_disc.facts, workFolder());
        const CopyList list =
            buildCopyList(*m_disc.fileSystem, m_deviceId, *m_settings.mode, root, segments);
        const Tally found{static_cast<std::int64_t>(list.records.size()), list.totalBytes};
        m_reports.printTotals(found);
        if (m_checkOnly) {
            // Also with no files: the caller waits for this report.
            return m_reports.checkedFiles(found);
        }
        CopyCounters counters;
        // Free space is checked only when there are files to copy. An empty list is never "full",
        // so it still reaches reportMissing and the end reports.
        const bool full = !list.records.empty() && !enoughSpace(list, root);
        const FileProof proof(*m_disc.fileSystem, m_disc.facts.label, m_reports.console());
        if (!full) {
            if (!list.records.empty()) {
                counters = copyAndJoin(list, root, proof);
            }
            // Missing files are also reported when the copy list is empty or copyAndJoin stopped
            // early.
            reportMissing(list, root, proof, counters);
        }
        finish(counters, full, proof);
    }

    bool enoughSpace(const CopyList& list, const RestoreFolder& root) {
        const bool oldPlace = *m_settings.mode == RestoreMode::OldPath;
        const std::uint64_t free =
            m_ports.freeSpace.freeBytes(oldPlace ? list.oldPlaceFolder : root.text());
        // The test is a strict less-than, so the reserve must be exceeded. A total of 100 MiB
        // needs more than 110 MiB free.
        return list.totalBytes + kSpaceReserve < free;
    }

    CopyCounters copyAndJoin(const CopyList& list, const RestoreFolder& root,
                             const FileProof& proof) {
        if (*m_settings.mode == RestoreMode::DiscTitlePath) {
            // If the disc-title folder cannot be opened, an error is reported and empty counters
            // are returned, so nothing is copied.
            if (auto folder = FolderHandle::open(root, true); !folder) {
                m_reports.error(error_word::kDirectory, folder.error().message);
                return {};
            }
        }
        // Segments join only segments of their own job.
        SegmentClaims claims(m_settings.temporaryFolder, jobIdOfLabel(m_disc.facts.label));
        FileCopier copier(*m_disc.fileSystem, m_settings, m_reports, proof, claims);
        const CopyCounters counters = copier.copyAll(list, *m_drive);
        if (m_settings.combine) {
            // Joining runs only after every file has been copied, using the claims the copier
            // recorded.
            Reassembler(m_settings, m_reports, claims).reassembleAll(list);
        }
        return counters;
    }

    // A file the disc's digests list but the disc lacks (a lost or renamed entry) could
    // not be restored: it is named as a failed copy.
    void reportMissing(const CopyList& list, const RestoreFolder& root, const FileProof& proof,
                       CopyCounters& counters) {
        if (!proof.applies()) {
            return;
        }
        std::vector<std::string_view> listed;
        // The views point into list.records, which outlives every use of the lambda below.
        listed.reserve(list.records.size());
        for (const COPYINFO& record : list.records) {
            listed.push_back(record.pathOnDisc);
        }
        // Sorting is needed for the binary_search in present().
        std::sort(listed.begin(), listed.end());
        // A file left out of the copy list (the index database at the root) is there all the same.
        const auto present = [&](const std::string& path) {
            return std::binary_search(listed.begin(), listed.end(), std::string_view(path)) ||
                   m_disc.fileSystem->stat(path).ok();
        };
        for (const std::string& path : proof.missingFrom(present)) {
            const std::string discPath = discfs::formatDiscPath(m_deviceId, path);
            m_reports.console().print("Missing: " + discPath + "\r\n");
            // A missing file is reported with size 0 and added to notCopied with 0 bytes, so the
            // byte totals stay unchanged.
            m_reports.copyError(0, discPath, destinationOf(path, root),
                                "the disc's checksum list names it, the disc lacks it");
            counters.notCopied.add(0);
        }
    }

    std::string destinationOf(const std::string& pathOnDisc, const RestoreFolder& root) const {
        const bool oldPlace = *m_settings.mode == RestoreMode::OldPath;
        // With root text "R" and disc path "x", the result is "R/x"; in OldPath mode it is "/x".
        return (oldPlace ? std::string() : root.text()) + "/" + pathOnDisc;
    }

    void finish(const CopyCounters& counters, bool full, const FileProof& proof) {
        const bool abandonedLine = *m_settings.policy == ConflictPolicy::Abandoned;
        // The abandoned count is printed only under the Abandoned policy.
        m_reports.printEndLines(counters.copied,
                                abandonedLine ? std::optional(counters.abandoned) : std::nullopt,
                                counters.notCopied);
        if (proof.applies()) {
            m_reports.printVerified(counters.verified, proof.sums().problem());
        }
        // A full destination ends with diskFull alone, without the verified, restored or end
        // reports.
        if (full) {
            return m_reports.diskFull();
        }
        if (proof.applies()) {
            m_reports.verified(counters.verified);
        }
        m_reports.restoredFiles(counters.restored);
        m_reports.end();
    }

    // Both references are kept for the life of the Run object, so the command line and ports must
    // outlive it. runUnspool ensures this by keeping Run local to the call.
    const tools::CommandLine& m_line;
    const UnspoolPorts& m_ports;
    UnspoolReports m_reports;
    std::string m_deviceId;
    bool m_checkOnly;
    std::unique_ptr<DiscDrive> m_drive;
    CheckedDisc m_disc;
    RestoreSettings m_settings;
};

}  // namespace

// The outcome reaches the caller through reports only; the exit code is the same for every run.
int runUnspool(const tools::CommandLine& line, const UnspoolPorts& ports) {
    Run run(line, ports);
    run();
    return tools::kReportOnlyExitCode;
}

}  // namespace lodestack::unspool
