/*
 * Runs the checksum check of one disc. It first gathers the references: the disc's checksum list
 * when it reads cleanly, and the catalogue's hashes when a catalogue is given and has a FileHash
 * table. With no reference it stops with an error. Otherwise it lists the disc, hands every record
 * to a DiscVerifier, then prints the counters and reports the good files and the end. A catalogue
 * that cannot be read ends the run before any file of the disc is read.
 */
#include "tools/unspool/check/check_run.h"

#include "tools/common/disc_checksums.h"
#include "tools/unspool/check/disc_verifier.h"
#include "tools/unspool/check/kept_hashes.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/disc_sums.h"

namespace lodestack::unspool {
namespace {

void printLine(UnspoolReports& reports, const std::string& line) {
    reports.console().print(line + "\r\n");
}

// The catalogue's hashes of this disc; an empty set without --catalogue. Nothing when
// the database does not serve (the run then ends with its error).
std::optional<KeptHashes> keptHashesFor(const CheckedDisc& disc,
                                        const std::optional<std::string>& catalogue,
                                        UnspoolReports& reports) {
    if (!catalogue) {
        return KeptHashes{};
    }
    auto kept = readKeptHashes(*catalogue, disc.facts.label);
    if (!kept) {
        printLine(reports, "Catalogue unsuited: " + kept.error().message);
        reports.error(error_word::kDatabaseUnsuited);
        return std::nullopt;
    }
    if (kept->unusableRows > 0) {
        printLine(reports, "Catalogue hashes unusable: " + std::to_string(kept->unusableRows));
    }
    // Moved out of the Result, so the digest map is not copied.
    return std::move(*kept);
}

}  // namespace

void checkDiscFiles(CheckedDisc& disc, DiscDrive& drive, std::string_view deviceId,
                    const std::optional<std::string>& catalogue, UnspoolReports& reports) {
    const auto kept = keptHashesFor(disc, catalogue, reports);
    if (!kept) {
        return;
    }
    const DiscSums sums = DiscSums::readFrom(*disc.fileSystem);
    // A list that is on the disc but damaged is not used as a reference; it is still reported as
    // unreadable after the check.
    const bool listUsable = sums.carried() && !sums.problem();
    if (sums.problem()) {
        printLine(reports, "Checksum list unusable: " + *sums.problem());
    }
    // The references hold pointers to the digests handed to add, so those digests must live as
    // long as the verifier; kept and sums are locals declared before it.
    DigestReferences references;
    if (listUsable) {
        references.add(sums.listed());
    }
    // A FileHash table with no rows for this disc still counts as a reference, so the run goes on
    // and each file comes out Unlisted unless the disc's own list knows it.
    if (kept->present) {
        references.add(kept->digests);
    }
    if (references.empty()) {
        printLine(reports, "No checksums: the disc carries no checksum list" +
                               std::string(catalogue ? " and the catalogue no hashes of it" : ""));
        return reports.error(error_word::kNoChecksums);
    }

    reports.printEnumerating();
    const CopyList list =
        buildCopyList(*disc.fileSystem, deviceId, RestoreMode::SpecialPath, RestoreFolder{}, {});
    reports.printTotals({static_cast<std::int64_t>(list.records.size()), list.totalBytes});
    DiscVerifier verifier(*disc.fileSystem, deviceId, reports, std::move(references));
    verifier.checkAll(list, drive);
    // Reported after checkAll, so it follows the file lines and counts among the unreadable with
    // size 0.
    if (sums.problem()) {
        // A damaged list is itself a sign of a failing disc.
        verifier.reportUnreadable(std::string(tools::kChecksumListPath), 0);
    }
    const CheckCounters& counters = verifier.counters();
    reports.printCheckedFiles(counters.good, counters.bad, counters.unreadable);
    reports.verified(counters.good.files);
    reports.end();
}

}  // namespace lodestack::unspool
