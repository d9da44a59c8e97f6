#include "tools/unspool/copy/segment_claim.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/file_io.h"
#include "platform/posix/io.h"
#include "platform/posix/unique_fd.h"
#include "tools/unspool/copy/segment_names.h"

namespace lodestack::unspool {
namespace {

// More paths than this hashing alike within one job do not occur in practice.
constexpr int kMaxHashSteps = 10'000;

enum class Claim { Ours, Taken, Failed };

Claim tryClaim(const std::string& note, std::string_view relativePath) {
    posix::UniqueFd fd(
        ::open(note.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (fd) {
        const bool written = posix::writeAll(fd.get(), relativePath);
        if (written && ::close(fd.release()) == 0) {
            return Claim::Ours;
        }
        ::unlink(note.c_str());
        return Claim::Failed;
    }
    if (errno != EEXIST) {
        return Claim::Failed;
    }
    const auto owner = fs::readFileBytes(note);
    return owner && *owner == relativePath ? Claim::Ours : Claim::Taken;
}

}  // namespace

std::string segmentClaimNote(std::string_view stem) {
    return std::string(stem) + ".path";
}

std::optional<std::string> claimSegmentStem(const std::string& temporaryFolder,
                                            std::string_view fileName,
                                            std::string_view relativePath) {
    std::uint32_t hash = segmentHash(relativePath);
    for (int step = 0; step < kMaxHashSteps; ++step, ++hash) {
        std::string stem = segmentStemWithHash(fileName, hash);
        switch (tryClaim(temporaryFolder + "/" + segmentClaimNote(stem), relativePath)) {
            case Claim::Ours:
                return stem;
            case Claim::Taken:
                continue;
            case Claim::Failed:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<std::string> claimSegmentStem(const std::string& temporaryFolder,
                                            const COPYINFO& record) {
    const std::string& suffix = record.segment->suffix;
    const std::string_view relative =
        std::string_view(record.pathOnDisc).substr(0, record.pathOnDisc.size() - suffix.size());
    return claimSegmentStem(temporaryFolder, record.segment->fileName, relative);
}

}  // namespace lodestack::unspool
