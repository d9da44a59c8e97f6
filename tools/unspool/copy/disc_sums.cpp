#include "tools/unspool/copy/disc_sums.h"

#include <span>
#include <vector>

#include "tools/common/disc_checksums.h"

namespace lodestack::unspool {
namespace {

Result<std::string> readWhole(discfs::DiscFile& file) {
    std::string text(file.size(), '\0');
    std::uint64_t done = 0;
    while (done < text.size()) {
        const auto got = file.read(done, std::as_writable_bytes(std::span(text).subspan(done)));
        if (!got) {
            return got.error();
        }
        if (*got == 0) {
            return makeError("the list ends early");
        }
        done += *got;
    }
    return text;
}

}  // namespace

DiscSums DiscSums::readFrom(discfs::DiscFileSystem& disc) {
    DiscSums sums;
    const auto entry = disc.stat(tools::kChecksumListPath);
    if (!entry || entry->isFolder) {
        return sums;
    }
    sums.m_carried = true;
    auto file = disc.openFile(tools::kChecksumListPath);
    auto text = file ? readWhole(**file) : Result<std::string>(file.error());
    auto entries = text ? checksums::parseSums(*text)
                        : Result<std::vector<checksums::SumsEntry>>(text.error());
    if (!entries) {
        sums.m_problem = entries.error().message;
        return sums;
    }
    sums.m_digests.reserve(entries->size());
    for (auto& sumsEntry : *entries) {
        sums.m_digests.insert_or_assign(std::move(sumsEntry.path), sumsEntry.digest);
    }
    return sums;
}

const checksums::Sha256Digest* DiscSums::expectedFor(const std::string& pathOnDisc) const {
    const auto found = m_digests.find(pathOnDisc);
    return found == m_digests.end() ? nullptr : &found->second;
}

}  // namespace lodestack::unspool
