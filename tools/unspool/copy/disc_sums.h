#pragma once
// The SHA-256 list a disc may carry (".lodestack/SHA256SUMS"): each restored file is
// hashed as it is copied and compared with its line, so a file that rotted on the
// disc never takes its real name. A disc without the list restores as it always did.

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "discfs/disc_file_system.h"
#include "platform/checksums/checksums.h"

namespace lodestack::unspool {

class DiscSums {
public:
    // The list of the disc; an empty list when the disc carries none. A list that
    // cannot be read or parsed still counts as carried (nothing verifies against it),
    // with the reason kept for the log.
    static DiscSums readFrom(discfs::DiscFileSystem& disc);

    bool carried() const { return m_carried; }
    const std::optional<std::string>& problem() const { return m_problem; }
    // The expected digest of a file by its path on the disc; null when not listed.
    const checksums::Sha256Digest* expectedFor(const std::string& pathOnDisc) const;
    // Every listed digest by path on the disc (a check also finds listed files that are gone).
    const std::unordered_map<std::string, checksums::Sha256Digest>& listed() const {
        return m_digests;
    }

private:
    bool m_carried = false;
    std::optional<std::string> m_problem;
    std::unordered_map<std::string, checksums::Sha256Digest> m_digests;
};

}  // namespace lodestack::unspool
