/*
 * Retries one file that failed during a restore, copying it straight from the disc.
 * retryFailedFile parses the record's disc path and opens the disc through the given opener, then
 * copies the file to its target in blocks while hashing it. When the disc's checksum list names
 * the file, the hash must match; any failure deletes the partial target. When the target is one of
 * the request's split-segment copy paths, joinIfComplete looks for a complete numbered set and
 * joins it through a hidden file that is renamed into place. Outcomes are reported only through
 * the returned RetryResult.
 */
#include "app/restore/job/failed_file_retry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "app/restore/job/restore_texts.h"
#include "discfs/disc_path.h"
#include "platform/checksums/checksums.h"

namespace lodestack::corvath {

namespace {

namespace stdfs = std::filesystem;

using Block = std::vector<std::byte>;

// Where our discs carry their checksum list.
constexpr std::string_view kChecksumListPath = ".lodestack/SHA256SUMS";

bool allZero(std::span<const std::byte> bytes) {
    // A static block of kRetryBlockSize zero bytes is used for comparison. Callers never pass more
    // bytes than that, because each read is capped at the block size.
    static const std::array<std::byte, kRetryBlockSize> kZeros{};
    return std::memcmp(bytes.data(), kZeros.data(), bytes.size()) == 0;
}

// Copies the disc file into target; runs of zero blocks become holes, so a sparse
// source stays sparse and a large empty region costs no disc space here.
Result<void> copyDiscFile(discfs::DiscFile& source, std::uint64_t size, const std::string& target,
                          checksums::Sha256& hash, std::atomic<std::uint64_t>* progressBytes) {
    // Truncation matters: skipped zero blocks leave gaps, and without trunc those gaps would keep
    // bytes from an earlier attempt.
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        return makeError("cannot create " + target);
    }
    Block block(kRetryBlockSize);
    std::uint64_t copied = 0;
    while (copied < size) {
        const auto wanted =
            static_cast<std::size_t>(std::min<std::uint64_t>(kRetryBlockSize, size - copied));
        // Each read names its offset, and a read may be short. The loop advances by what was
        // actually read.
        const auto got = source.read(copied, std::span(block).first(wanted));
        if (!got) {
            return makeError("read failed at byte " + std::to_string(copied) + ": " +
                             got.error().message);
        }
        // A zero-byte read before size is reached means the disc file is shorter than the record
        // says; without this check, the loop would never end.
        if (*got == 0) {
            return makeError("the file ends at byte " + std::to_string(copied));
        }
        const auto bytes = std::span(block).first(*got);
        // Zero blocks are hashed too, so the digest covers the whole file even though those bytes
        // are never written.
        hash.update(bytes);
        if (allZero(bytes)) {
            // Moving the put position past the end writes nothing, which leaves a gap the
            // filesystem may keep as a hole.
            out.seekp(static_cast<std::streamoff>(copied + *got));
        } else {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        if (!out) {
            return makeError("write failed at byte " + std::to_string(copied) + " of " + target);
        }
        copied += *got;
        if (progressBytes != nullptr) {
            progressBytes->store(copied);
        }
    }
    out.close();
    if (!out) {
        return makeError("cannot close " + target);
    }
    std::error_code error;
    // Example: a 102400-byte file whose first 65536 bytes hold data and whose last 36864 bytes are
    // zero. After the write and the seek, the closed file is only 65536 bytes long, and
    // resize_file extends it to 102400.
    stdfs::resize_file(target, size, error);  // a trailing hole
    if (error) {
        return makeError("cannot size " + target + ": " + error.message());
    }
    return {};
}

// The line of the file in a checksum list, found by its text: the list of a disc may
// hold a million lines, and a retry wants one of them.
std::optional<std::string> lineOf(const std::string& list, const std::string& pathOnDisc) {
    // sumsLine gives the line layout for this path. prefix is the optional escape backslash plus
    // the digest's hex width, and tail is the rest of the line, which is what the search looks
    // for.
    const std::string shape = checksums::sumsLine({}, pathOnDisc);
    const std::size_t prefix = (shape.front() == '\\' ? 1 : 0) + checksums::kSha256HexSize;
    const std::string_view tail = std::string_view(shape).substr(prefix);
    // Each occurrence of tail is a candidate. It is accepted only when the whole prefix fits
    // before it, it starts a line, it carries the escape mark when one is needed, and the field
    // before it is hex. Otherwise the search resumes one character later.
    for (std::size_t at = list.find(tail); at != std::string::npos; at = list.find(tail, at + 1)) {
        if (at < prefix) {
            continue;
        }
        const std::size_t start = at - prefix;
        const bool escaped = prefix != checksums::kSha256HexSize;
        const auto hex = std::string_view(list).substr(at - checksums::kSha256HexSize,
                                                       checksums::kSha256HexSize);
        if ((start == 0 || list[start - 1] == '\n') && (!escaped || list[start] == '\\') &&
            std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(c) != 0; })) {
            return list.substr(start, prefix + tail.size());
        }
    }
    return std::nullopt;
}

// The digest the disc's checksum list holds for the file; none when the disc carries no
// list (written before checksums) or the list does not name the file.
Result<std::optional<checksums::Sha256Digest>> listedDigest(discfs::DiscFileSystem& disc,
                                                            const std::string& pathOnDisc) {
    auto list = disc.openFile(kChecksumListPath);
    if (!list) {
        // A disc without the list (ENOENT) yields an empty optional. Any other error fails the
        // retry, so an unreadable list never silently skips the check.
        if (list.error().code == ENOENT) {
            return std::optional<checksums::Sha256Digest>();
        }
        return makeError("cannot read the disc's checksum list: " + list.error().message);
    }
    auto text = discfs::readWholeFile(**list);
    if (!text) {
        return makeError("cannot read the disc's checksum list: " + text.error().message);
    }
    const auto line = lineOf(*text, pathOnDisc);
    if (!line) {
        return std::optional<checksums::Sha256Digest>();
    }
    // The one found line goes through the same parser as a whole list. Anything other than exactly
    // one entry is reported as damage.
    auto entries = checksums::parseSums(*line);
    if (!entries || entries->size() != 1) {
        return makeError("the disc's checksum list is damaged at " + pathOnDisc);
    }
    return std::optional(entries->front().digest);
}

Result<void> copyFromDisc(const RetryRequest& request, const DiscOpener& openDisc,
                          std::atomic<std::uint64_t>* progressBytes) {
    const auto& record = request.record;
    const auto source = discfs::parseDiscPath(record.sourcePath);
    if (!source) {
        return makeError("not a path on a disc: " + record.sourcePath);
    }
    auto disc = openDisc(source->deviceId);
    if (!disc) {
        return makeError("cannot read the disc in " + source->deviceId + ": " +
                         disc.error().message);
    }
    auto file = (*disc)->openFile(source->pathOnDisc);
    if (!file) {
        return makeError("cannot open " + record.sourcePath + ": " + file.error().message);
    }
    // A file that failed because it differs from the list must not come back unproven.
    const auto expected = listedDigest(**disc, source->pathOnDisc);
    // A failure to read the list stops the retry before any byte is copied.
    if (!expected) {
        return expected.error();
    }
    checksums::Sha256 hash;
    auto copied = copyDiscFile(**file, record.fileSize, record.targetPath, hash, progressBytes);
    // The comparison runs only after a successful copy and only when the list names the file. A
    // file missing from the list is accepted on the copy alone.
    if (copied && *expected && hash.finish() != **expected) {
        copied = makeError(record.sourcePath + " differs from the disc's checksum list");
    }
    // Every failure, a digest mismatch included, removes the target, so no unproven file stays
    // behind.
    if (!copied) {
        std::error_code ignored;
        stdfs::remove(record.targetPath, ignored);
    }
    return copied;
}

// Example: base "a.bin", number 7 gives "a.bin.007"; with last set it gives "a.bin.007.end".
std::string segmentPath(const std::string& base, int number, bool last) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%03d", number);
    return base + suffix + (last ? ".end" : "");
}

// The number of the last segment, or 0 when the set is not complete.
int lastSegment(const std::string& base) {
    // Counts up through plain segments until the first missing number, then requires that number
    // with ".end". Example: .001, .002 and .003.end give 3. If .002 is missing, the loop stops at
    // 2 and the result is 0 unless .002.end exists.
    int number = 1;
    while (number < 1000 && stdfs::is_regular_file(segmentPath(base, number, false))) {
        ++number;
    }
    return stdfs::is_regular_file(segmentPath(base, number, true)) ? number : 0;
}

// The block is reused across segments. The final short read sets failbit but gcount is still
// positive, so those bytes are written too. eof() separates a clean end from a read error.
bool appendFile(const std::string& segment, std::ofstream& out, Block& block) {
    std::ifstream in(segment, std::ios::binary);
    if (!in) {
        return false;
    }
    while (in) {
        in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
        const auto got = in.gcount();
        if (got > 0 && !out.write(reinterpret_cast<const char*>(block.data()), got)) {
            return false;
        }
    }
    return in.eof();
}

// Joins the segments into a hidden file beside the restored one and renames it
// only when every segment went in whole; the segments are deleted only then.
Result<std::uint64_t> joinSegments(const std::string& base, int count,
                                   const std::string& restored) {
    const stdfs::path target(restored);
    std::error_code error;
    // The error is ignored here; a folder that could not be made shows up when the stream fails to
    // open.
    stdfs::create_directories(target.parent_path(), error);
    // The hidden name sits in the target's own folder, so the rename stays within one filesystem
    // and a partial file never carries the final name.
    const stdfs::path hidden =
        target.parent_path() / ("." + target.filename().string() + ".joining");
    std::ofstream out(hidden, std::ios::binary | std::ios::trunc);
    if (!out) {
        return makeError("cannot create " + hidden.string());
    }
    Block block(kRetryBlockSize);
    for (int number = 1; number <= count; ++number) {
        const auto segment = segmentPath(base, number, number == count);
        // A segment that cannot be appended removes the hidden file and leaves every segment in
        // place.
        if (!appendFile(segment, out, block)) {
            out.close();
            stdfs::remove(hidden, error);
            return makeError("cannot join segment " + segment);
        }
    }
    out.close();
    // The size is taken only when the stream is still good after close; it becomes the joined
    // file's byte count.
    const auto bytes = out ? stdfs::file_size(hidden, error) : 0;
    if (!out || error) {
        stdfs::remove(hidden, error);
        return makeError("cannot write " + hidden.string());
    }
    // On POSIX, std::filesystem::rename replaces an existing regular file at the target.
    stdfs::rename(hidden, target, error);
    if (error) {
        stdfs::remove(hidden, error);
        return makeError("cannot rename " + hidden.string() + ": " + error.message());
    }
    // Errors here are ignored, because the joined file is already in place.
    for (int number = 1; number <= count; ++number) {
        stdfs::remove(segmentPath(base, number, number == count), error);
    }
    return bytes;
}

bool safeRelativeName(std::string_view name) {
    // Rejects empty names, absolute names, and any empty, "." or ".." component. So "a/b" passes,
    // while "a//b", "a/" and "../x" fail.
    if (name.empty() || name.front() == '/') {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = std::min(name.find('/', start), name.size());
        const auto part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void joinIfComplete(const RetryRequest& request, RetryResult& result) {
    const auto& copyPath = request.record.targetPath;
    // The retried segment's copy path is listed first, so its record goes even when the set is
    // still incomplete.
    result.removedSplitCopies.push_back(copyPath);
    const std::string base = withoutSegmentSuffix(copyPath);
    const int count = lastSegment(base);
    if (count == 0) {
        return;  // joined when a later retry completes the set
    }
    const auto restored = restoredSplitPath(request);
    // The copy itself succeeded, but an unsafe name fails the whole retry and clears the list, so
    // the records stay.
    if (!restored) {
        result.succeeded = false;
        result.removedSplitCopies.clear();
        result.problem = "unsafe path on the disc: " + request.record.sourcePath;
        result.failedJoin = request.record.sourcePath;
        return;
    }
    auto joined = joinSegments(base, count, *restored);
    if (!joined) {
        // The segments and their records stay, so the next retry joins again.
        result.succeeded = false;
        result.removedSplitCopies.clear();
        result.problem = joined.error().message;
        result.failedJoin = *restored;
        return;
    }
    // Only after a successful join is every segment path of the set listed for removal.
    for (int number = 1; number <= count; ++number) {
        result.removedSplitCopies.push_back(segmentPath(base, number, number == count));
    }
    result.joined = JoinedFile{*restored, *joined};
}

}  // namespace

std::optional<std::string> restoredSplitPath(const RetryRequest& request) {
    // Example: relative "docs/a.bin" with destination "/srv/r" and no disc-title folder gives
    // "/srv/r/docs/a.bin". In OldPath mode it gives "/docs/a.bin".
    const std::string relative = withoutSegmentSuffix(pathOnDisc(request.record.sourcePath));
    if (!safeRelativeName(relative)) {
        return std::nullopt;
    }
    if (request.mode == RestoreMode::OldPath) {
        return "/" + relative;
    }
    const std::string& folder =
        request.discTitleFolder ? request.reportedRestorePath : request.destination;
    return folder + "/" + relative;
}

RetryResult retryFailedFile(const RetryRequest& request, const DiscOpener& openDisc,
                            std::atomic<std::uint64_t>* progressBytes) {
    RetryResult result;
    // A copy failure returns with succeeded still false and the reason in problem.
    if (auto copied = copyFromDisc(request, openDisc, progressBytes); !copied) {
        result.problem = copied.error().message;
        return result;
    }
    result.succeeded = true;
    const auto& splits = request.splitCopyPaths;
    // A target not among the split copy paths is a plain file and counts as one restored file.
    if (std::find(splits.begin(), splits.end(), request.record.targetPath) == splits.end()) {
        result.countedAsFile = true;
        return result;
    }
    joinIfComplete(request, result);
    return result;
}

}  // namespace lodestack::corvath
