/*
 * Compares the per-file SHA-256 sums of each written copy with the first good copy of the same
 * disc, and stores that first copy's sums in the kept database. take reads and sorts a copy's sums
 * into a pending slot. The caller then asks changedFile, and either keepGood moves the pending
 * sums into the remembered first copy and inserts them, or dropTaken discards them. Only one
 * disc's first good copy is remembered at a time, so a copy is compared only while its disc is the
 * last one kept.
 */
#include "app/archive/job/copy_hashes.h"

#include <algorithm>

#include "app/archive/job/kept_database.h"
#include "platform/fs/file_io.h"

namespace lodestack::corvath {

namespace {

bool byPath(const checksums::SumsEntry& a, const checksums::SumsEntry& b) {
    return a.path < b.path;
}

}  // namespace

void CopyHashes::clear() {
    m_taken.reset();
    m_firstGood = DiscFiles{};
}

Result<void> CopyHashes::take(const std::filesystem::path& hashesFile, int disc) {
    // Clearing first means a failed read or parse leaves nothing taken.
    m_taken.reset();
    auto text = fs::readFileBytes(hashesFile);
    if (!text) {
        return text.error();
    }
    auto files = checksums::parseSums(*text);
    if (!files) {
        return makeError(hashesFile.string() + ": " + files.error().message);
    }
    // changedFile finds differences in a single walk, which works only if both lists are in path
    // order.
    if (!std::is_sorted(files->begin(), files->end(), byPath)) {
        std::sort(files->begin(), files->end(), byPath);
    }
    m_taken = DiscFiles{disc, std::move(*files)};
    return {};
}

// Both lists are sorted by path, so one walk finds the first difference; a file that
// only one copy holds differs too.
std::optional<std::string> CopyHashes::changedFile() const {
    if (!m_taken || m_taken->disc != m_firstGood.disc) {
        return std::nullopt;
    }
    const auto& earlier = m_firstGood.files;
    const auto& now = m_taken->files;
    const auto [a, b] = std::mismatch(
        earlier.begin(), earlier.end(), now.begin(), now.end(),
        [](const auto& x, const auto& y) { return x.path == y.path && x.digest == y.digest; });
    if (a == earlier.end() && b == now.end()) {
        return std::nullopt;
    }
    if (a == earlier.end()) {
        return b->path;
    }
    if (b == now.end()) {
        return a->path;
    }
    // Both sides still hold a path here, and the smaller one is the differing file. For example,
    // earlier a,b,c against now a,c stops at b and c and names b, which only the earlier copy
    // holds.
    return std::min(a->path, b->path);
}

Result<void> CopyHashes::keepGood(const std::filesystem::path& keptDatabase) {
    if (!m_taken) {
        return {};
    }
    DiscFiles taken = std::move(*m_taken);
    m_taken.reset();
    // The pending sums are consumed in every case, so a later changedFile compares nothing until
    // the next take.
    if (taken.disc == m_firstGood.disc) {
        return {};  // a further copy with the same hashes: the disc's rows are there
    }
    m_firstGood = std::move(taken);
    return insertFileHashes(keptDatabase, m_firstGood.disc, m_firstGood.files);
}

}  // namespace lodestack::corvath
