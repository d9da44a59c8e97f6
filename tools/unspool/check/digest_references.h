#pragma once
// The digests a disc's files are proven against: the disc's own checksum list, when it
// could be read, and the hashes the catalogue keeps for the disc, when it keeps any.
// A file is proven only when some reference lists it and every reference that lists
// it agrees; a path a reference lists that the disc lacks is a missing file. The check
// of a disc and the restore judge files by these same rules.

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/checksums/checksums.h"

namespace lodestack::unspool {

using DigestsByPath = std::unordered_map<std::string, checksums::Sha256Digest>;

enum class Proof {
    Proven,
    Differs,   // a reference lists other bytes
    Unlisted,  // no reference lists the file
};

class DigestReferences {
public:
    // The digests must outlive the references.
    void add(const DigestsByPath& digests) { m_references.push_back(&digests); }
    bool empty() const { return m_references.empty(); }

    Proof proofOf(const std::string& pathOnDisc, const checksums::Sha256Digest& digest) const;
    using PathPresent = std::function<bool(const std::string& pathOnDisc)>;
    // The listed paths the disc lacks, sorted and each once, so that a disc that lost
    // files names them in the same order every time.
    std::vector<std::string> missingFrom(const PathPresent& present) const;

private:
    std::vector<const DigestsByPath*> m_references;
};

}  // namespace lodestack::unspool
