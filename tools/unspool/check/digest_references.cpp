/*
 * Judges a hashed file, and the disc as a whole, against every added reference in the order they
 * were added.
 */
#include "tools/unspool/check/digest_references.h"

#include <algorithm>

namespace lodestack::unspool {

Proof DigestReferences::proofOf(const std::string& pathOnDisc,
                                const checksums::Sha256Digest& digest) const {
    bool listed = false;
    for (const DigestsByPath* reference : m_references) {
        const auto found = reference->find(pathOnDisc);
        if (found == reference->end()) {
            continue;
        }
        // One disagreeing reference decides Differs at once, even when an earlier one agreed: with
        // the list holding A and the catalogue B, a file hashing to A is Differs.
        if (found->second != digest) {
            return Proof::Differs;
        }
        listed = true;
    }
    // With no references added, every file is Unlisted.
    return listed ? Proof::Proven : Proof::Unlisted;
}

std::vector<std::string> DigestReferences::missingFrom(const PathPresent& present) const {
    std::vector<std::string> missing;
    for (const DigestsByPath* reference : m_references) {
        for (const auto& [path, digest] : *reference) {
            if (!present(path)) {
                missing.push_back(path);
            }
        }
    }
    // A path listed by both references is pushed twice; sorting then unique leaves it once.
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    return missing;
}

}  // namespace lodestack::unspool
