#include "tools/unspool/unspool_run.h"

#include <array>
#include <filesystem>
#include <optional>

#include "tools/common/conflict_names.h"
#include "tools/common/tool_common.h"
#include "tools/unspool/assembly/reassembler.h"
#include "tools/unspool/check/check_run.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/disc_sums.h"
#include "tools/unspool/copy/file_copier.h"
#include "tools/unspool/description/restore_description.h"
#include "tools/unspool/disc/disc_check.h"
#include "tools/unspool/index/index_database.h"

namespace lodestack::unspool {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

bool makeFolder(const std::string& folder) {
    if (folder.empty()) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return std::filesystem::is_directory(folder, error);
}

// The first failed check of the settings, in the order the caller expects them.
std::optional<std::string_view> settingsProblem(const RestoreSettings& settings) {
    if (!settings.mode) {
        return error_word::kRestoreItem;
    }
    if (*settings.mode != RestoreMode::OldPath && !makeFolder(settings.restoreFolder)) {
        return error_word::kRestorePath;
    }
    if (settings.combine && !makeFolder(settings.temporaryFolder)) {
        return error_word::kTempPath;
    }
    if (!settings.policy) {
        return error_word::kRestoreOption;
    }
    return std::nullopt;
}

// A sub-folder named after the disc, under a name not yet taken.
RestoreFolder discTitleFolder(const std::string& restoreFolder, const std::string& label) {
    const RestoreFolder parent{restoreFolder, {}, false};
    const auto taken = [&](const std::string& name) { return entryExists(parent.pathOf(name)); };
    return parent.child(tools::firstFreeName(label, false, taken));
}

class Run {
public:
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
            return m_reports.error(checked.errorWord);
        }
        m_disc = std::move(*checked.disc);
        m_reports.label(m_disc.facts.totalBytes / kMiB, m_disc.facts.label);
        if (m_line.flag("--checksums")) {
            return checkDiscFiles(m_disc, *m_drive, m_deviceId, m_line.value("--catalogue"),
                                  m_reports);
        }
        if (readSettings() && checkDatabase()) {
            restore();
        }
    }

private:
    bool readSettings() {
        const auto source = m_line.value("--source");
        auto settings = source ? readRestoreDescription(*source)
                               : Result<RestoreSettings>(makeError("no restore description"));
        if (!settings) {
            m_reports.error(error_word::kSource);
            return false;
        }
        m_settings = std::move(*settings);
        if (const auto problem = settingsProblem(m_settings)) {
            m_reports.error(*problem);
            return false;
        }
        return true;
    }

    bool checkDatabase() {
        if (*m_settings.mode != RestoreMode::OldPath) {
            return true;
        }
        const auto databaseOption = m_line.value("--database");
        const IndexCheckOutcome index =
            checkIndexDatabase(*m_disc.fileSystem, m_disc.facts, m_deviceId, databaseOption);
        if (!index.facts) {
            m_reports.error(index.errorWord);
            return false;
        }
        if (!databaseOption) {
            m_reports.database(index.facts->createTime, index.databasePath);
            m_reports.disc(index.facts->largestDiscIndex, index.facts->jobName);
            m_reports.quantityAndSize(index.facts->dataQty, index.facts->dataSize);
        }
        if (m_checkOnly) {
            m_reports.checkEnd();
            return false;
        }
        return true;
    }

    void restore() {
        RestoreFolder root{m_settings.restoreFolder, {}, false};
        if (*m_settings.mode == RestoreMode::DiscTitlePath) {
            root = discTitleFolder(m_settings.restoreFolder, m_disc.facts.label);
            m_reports.restorePath(root.text());
        }
        m_reports.printEnumerating();
        const SegmentPaths segments = readSegmentPathsOf(*m_disc.fileSystem, m_disc.facts);
        const CopyList list =
            buildCopyList(*m_disc.fileSystem, m_deviceId, *m_settings.mode, root, segments);
        const Tally found{static_cast<std::int64_t>(list.records.size()), list.totalBytes};
        m_reports.printTotals(found);
        if (m_checkOnly) {
            // Also with no files: the caller waits for this report.
            return m_reports.checkedFiles(found);
        }
        CopyCounters counters;
        const bool full = !list.records.empty() && !enoughSpace(list, root);
        if (!list.records.empty() && !full) {
            m_sums = DiscSums::readFrom(*m_disc.fileSystem);
            counters = copyAndJoin(list, root);
        }
        finish(counters, full);
    }

    bool enoughSpace(const CopyList& list, const RestoreFolder& root) {
        const bool oldPlace = *m_settings.mode == RestoreMode::OldPath;
        const std::uint64_t free =
            m_ports.freeSpace.freeBytes(oldPlace ? list.oldPlaceFolder : root.text());
        return list.totalBytes + kSpaceReserve < free;
    }

    CopyCounters copyAndJoin(const CopyList& list, const RestoreFolder& root) {
        if (*m_settings.mode == RestoreMode::DiscTitlePath && !FolderHandle::open(root, true)) {
            m_reports.error(error_word::kDirectory);
            return {};
        }
        FileCopier copier(*m_disc.fileSystem, m_settings, m_reports, m_sums);
        const CopyCounters counters = copier.copyAll(list, *m_drive);
        if (m_settings.combine) {
            Reassembler(m_settings, m_reports).reassembleAll(list);
        }
        return counters;
    }

    void finish(const CopyCounters& counters, bool full) {
        const bool abandonedLine = *m_settings.policy == ConflictPolicy::Abandoned;
        m_reports.printEndLines(counters.copied,
                                abandonedLine ? std::optional(counters.abandoned) : std::nullopt,
                                counters.notCopied);
        if (m_sums.carried()) {
            m_reports.printVerified(counters.verified, m_sums.problem());
        }
        if (full) {
            return m_reports.diskFull();
        }
        if (m_sums.carried()) {
            m_reports.verified(counters.verified);
        }
        m_reports.restoredFiles(counters.restored);
        m_reports.end();
    }

    const tools::CommandLine& m_line;
    const UnspoolPorts& m_ports;
    UnspoolReports m_reports;
    std::string m_deviceId;
    bool m_checkOnly;
    std::unique_ptr<DiscDrive> m_drive;
    CheckedDisc m_disc;
    RestoreSettings m_settings;
    DiscSums m_sums;
};

}  // namespace

int runUnspool(const tools::CommandLine& line, const UnspoolPorts& ports) {
    Run run(line, ports);
    run();
    return tools::kReportOnlyExitCode;
}

}  // namespace lodestack::unspool
