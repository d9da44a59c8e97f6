#include "tools/unspool/copy/file_proof.h"

#include <filesystem>

namespace lodestack::unspool {
namespace {

constexpr std::string_view kUnverifiedMark = "Unverified";

// None when the catalogue holds no database of the disc's job.
KeptHashes keptHashesOf(const std::string& label, Console& console) {
    const std::filesystem::path database = keptDatabaseOf(label);
    std::error_code error;
    if (!std::filesystem::is_regular_file(database, error)) {
        return {};
    }
    auto kept = readKeptHashes(database, label);
    if (!kept) {
        console.print("Catalogue unusable: " + kept.error().message + "\r\n");
        return {};
    }
    return std::move(*kept);
}

}  // namespace

FileProof::FileProof(discfs::DiscFileSystem& disc, const std::string& label, Console& console)
    : m_sums(DiscSums::readFrom(disc)), m_kept(keptHashesOf(label, console)) {
    if (m_sums.carried() && !m_sums.problem()) {
        m_references.add(m_sums.listed());
    }
    if (m_kept.present) {
        m_references.add(m_kept.digests);
    }
}

// The catalogue keeps hashes of a disc only when it was written with its list: a disc
// without the list then lost it.
bool FileProof::applies() const {
    return m_sums.carried() || !m_kept.digests.empty();
}

std::string unverifiedName(std::string_view name, const tools::NameTaken& taken) {
    return tools::firstFreeMarkedName(name, kUnverifiedMark, true, taken);
}

}  // namespace lodestack::unspool
