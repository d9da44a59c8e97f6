/*
 * Gives each split file one stem in the temporary folder, recorded by an exclusively created note
 * whose content is the owner text. stemOf first looks the owner up in a map of existing notes,
 * read from the folder once and then kept current as claims are made and released. Failing that,
 * it probes stems upward from the path's hash until a note is created or found to be its own.
 * release deletes the note and the unverified mark and drops the stem from the map.
 */
#include "tools/unspool/copy/segment_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/fs/file_io.h"
#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "tools/unspool/copy/restore_folder.h"
#include "tools/unspool/copy/segment_names.h"

namespace lodestack::unspool {
namespace {

// More paths than this hashing alike within one job do not occur in practice.
constexpr int kMaxHashSteps = 10'000;
constexpr std::string_view kNoteEnding = ".path";
constexpr std::string_view kUnverifiedEnding = ".unverified";

enum class Claim { Ours, Taken, Failed };

// A NUL can be part of neither a job id nor a path, so no two owners read alike.
std::string ownerText(std::string_view jobId, std::string_view relativePath) {
    return std::string(jobId) + '\0' + std::string(relativePath);
}

// O_EXCL lets only one creator make the note; a half-written note is removed so the stem is not
// left held by a note naming no owner.
Claim tryClaim(const std::string& note, std::string_view owner) {
    posix::UniqueFd fd(
        ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd) {
        const bool written = posix::writeAll(fd.get(), owner);
        if (written && ::close(fd.release()) == 0) {
            return Claim::Ours;
        }
        ::unlink(note.c_str());
        return Claim::Failed;
    }
    // Any failure other than an existing note, such as an unwritable folder, ends the search
    // rather than trying further stems.
    if (errno != EEXIST) {
        return Claim::Failed;
    }
    // An existing note with this owner's exact text is this owner's claim from an earlier run; one
    // that cannot be read counts as taken.
    const auto written = fs::readFileBytes(note);
    return written && *written == owner ? Claim::Ours : Claim::Taken;
}

}  // namespace

std::string SegmentClaims::pathOf(const std::string& stem, std::string_view ending) const {
    return m_folder + "/" + stem + std::string(ending);
}

std::map<std::string, std::string>& SegmentClaims::stemsByOwner() {
    if (m_stemsByOwner) {
        return *m_stemsByOwner;
    }
    m_stemsByOwner.emplace();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(m_folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        // Only regular files ending in ".path" are notes; with duplicate owners the first one
        // listed is kept, since emplace never replaces.
        if (!name.ends_with(kNoteEnding) || !entry->is_regular_file(error)) {
            continue;
        }
        if (const auto owner = fs::readFileBytes(entry->path())) {
            m_stemsByOwner->emplace(*owner, name.substr(0, name.size() - kNoteEnding.size()));
        }
    }
    return *m_stemsByOwner;
}

std::optional<std::string> SegmentClaims::stemOf(std::string_view fileName,
                                                 std::string_view relativePath) {
    const std::string owner = ownerText(m_jobId, relativePath);
    auto& known = stemsByOwner();
    if (const auto found = known.find(owner); found != known.end()) {
        return found->second;
    }
    std::uint32_t hash = segmentHash(relativePath);
    // Probing moves one hash value up per taken stem, e.g. from "big.iso.1A2" to "big.iso.1A3";
    // the unsigned value wraps past FFFFFFFF to 0.
    for (int step = 0; step < kMaxHashSteps; ++step, ++hash) {
        std::string stem = segmentStemWithHash(fileName, hash);
        switch (tryClaim(pathOf(stem, kNoteEnding), owner)) {
            case Claim::Ours:
                known.emplace(owner, stem);
                return stem;
            case Claim::Taken:
                continue;
            case Claim::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SegmentClaims::stemOf(const COPYINFO& record) {
    const std::string& suffix = record.segment->suffix;
    // Cuts the suffix off the disc path: "home/ann/big.iso.003" with suffix ".003" gives
    // "home/ann/big.iso"; record.segment must be set.
    const std::string_view relative =
        std::string_view(record.pathOnDisc).substr(0, record.pathOnDisc.size() - suffix.size());
    return stemOf(record.segment->fileName, relative);
}

void SegmentClaims::release(const std::string& stem) {
    ::unlink(pathOf(stem, kNoteEnding).c_str());
    ::unlink(pathOf(stem, kUnverifiedEnding).c_str());
    // Every cached owner pointing at the stem is dropped, so a later stemOf for that owner claims
    // afresh.
    std::erase_if(stemsByOwner(), [&](const auto& claim) { return claim.second == stem; });
}

bool SegmentClaims::markUnverified(const std::string& stem) const {
    // Made now or marked before: either way the mark is there.
    return fs::createNewFile(pathOf(stem, kUnverifiedEnding)).ok();
}

bool SegmentClaims::isUnverified(const std::string& stem) const {
    return entryExists(pathOf(stem, kUnverifiedEnding));
}

}  // namespace lodestack::unspool
