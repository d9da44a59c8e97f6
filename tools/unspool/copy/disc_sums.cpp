/*
 * Reads the disc's checksum list into a map from path to digest. It records whether the disc
 * carries the list and, when the list cannot be opened, read or parsed, why.
 */
#include "tools/unspool/copy/disc_sums.h"

#include <vector>

#include "tools/common/disc_checksums.h"

namespace lodestack::unspool {

DiscSums DiscSums::readFrom(discfs::DiscFileSystem& disc) {
    DiscSums sums;
    const auto entry = disc.stat(tools::kChecksumListPath);
    // No list, or a folder by that name: not carried, no problem, empty digests.
    if (!entry || entry->isFolder) {
        return sums;
    }
    sums.m_carried = true;
    auto file = disc.openFile(tools::kChecksumListPath);
    auto text = file ? discfs::readWholeFile(**file) : Result<std::string>(file.error());
    auto entries = text ? checksums::parseSums(*text)
                        : Result<std::vector<checksums::SumsEntry>>(text.error());
    // A failure to open, read or parse all end here: carried stays true, the digests stay empty
    // and the message is kept.
    if (!entries) {
        sums.m_problem = entries.error().message;
        return sums;
    }
    sums.m_digests.reserve(entries->size());
    for (auto& sumsEntry : *entries) {
        // A path listed twice keeps the digest of its last line.
        sums.m_digests.insert_or_assign(std::move(sumsEntry.path), sumsEntry.digest);
    }
    return sums;
}

const checksums::Sha256Digest* DiscSums::expectedFor(const std::string& pathOnDisc) const {
    const auto found = m_digests.find(pathOnDisc);
    // Null for a path the list does not name.
    return found == m_digests.end() ? nullptr : &found->second;
}

}  // namespace lodestack::unspool
