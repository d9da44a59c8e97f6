#pragma once
// What the files of a disc are proven against while they are restored: the disc's
// checksum list and the hashes the catalogue keeps for the disc (in its job's kept
// index database), by the rules of the disc check. Once the disc carries the list, or
// the catalogue keeps hashes of it, every file must be proven: bytes that differ from
// the disc's own line rotted on the disc and fail; a file proven by neither is
// unverified and never takes its own name; a file they list that the disc lacks is
// missing. A disc with neither restores as it always did.

#include <string>
#include <string_view>
#include <vector>

#include "discfs/disc_file_system.h"
#include "platform/checksums/checksums.h"
#include "tools/common/conflict_names.h"
#include "tools/unspool/check/digest_references.h"
#include "tools/unspool/check/kept_hashes.h"
#include "tools/unspool/copy/disc_sums.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

class FileProof {
public:
    // The disc's list and the catalogue's hashes of the disc of that (cleaned) label; a
    // catalogue that cannot be read counts as none, with the reason on the console.
    FileProof(discfs::DiscFileSystem& disc, const std::string& label, Console& console);
    // The references point into the proof itself.
    FileProof(const FileProof&) = delete;
    FileProof& operator=(const FileProof&) = delete;

    bool applies() const;
    const DiscSums& sums() const { return m_sums; }
    // The disc's own line for the file, when its list could be read.
    const checksums::Sha256Digest* listedDigest(const std::string& pathOnDisc) const {
        return m_sums.expectedFor(pathOnDisc);
    }
    bool proves(const std::string& pathOnDisc, const checksums::Sha256Digest& digest) const {
        return m_references.proofOf(pathOnDisc, digest) == Proof::Proven;
    }
    std::vector<std::string> missingFrom(const DigestReferences::PathPresent& present) const {
        return m_references.missingFrom(present);
    }

private:
    DiscSums m_sums;
    KeptHashes m_kept;
    DigestReferences m_references;
};

// Where unverified bytes go: beside their destination, "<name> - Unverified" before the
// extension (then " - Unverified (2)", ...), never over an existing file.
std::string unverifiedName(std::string_view name, const tools::NameTaken& taken);

}  // namespace lodestack::unspool
