#pragma once
// Which temporary names the segments of a split file take. The name hashes the
// file's path on the disc, and unrelated paths can hash alike (folders "01" and
// "10"), so each stem in the temporary folder is claimed by a small note naming its
// owner: the archive job of the disc and the file's path; an owner that finds a stem
// owned by another takes the next free value. Segments of one file of one job meet
// under one stem across runs; a segment of another job (another version of the file)
// never joins them.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "tools/unspool/copy/copy_list.h"

namespace lodestack::unspool {

class SegmentClaims {
public:
    // jobId: the job of the disc in the drive.
    SegmentClaims(std::string temporaryFolder, std::string jobId)
        : m_folder(std::move(temporaryFolder)), m_jobId(std::move(jobId)) {}

    // "<file name>.<hash>": the stem the owner claimed before, found again by its note
    // whatever claims came and went since, else a new claim. relativePath is the
    // segment's path on the disc without its suffix. Nothing when the folder cannot
    // hold the note.
    std::optional<std::string> stemOf(std::string_view fileName, std::string_view relativePath);
    std::optional<std::string> stemOf(const COPYINFO& record);

    // The file is joined: its claim goes with its segments.
    void release(const std::string& stem);

    // A segment of the file could not be proven, so neither can the joined file.
    bool markUnverified(const std::string& stem) const;
    bool isUnverified(const std::string& stem) const;

    const std::string& folder() const { return m_folder; }

private:
    std::string pathOf(const std::string& stem, std::string_view ending) const;
    // The owners of the notes already in the folder, read once per run.
    std::map<std::string, std::string>& stemsByOwner();

    std::string m_folder;
    std::string m_jobId;
    std::optional<std::map<std::string, std::string>> m_stemsByOwner;
};

}  // namespace lodestack::unspool
