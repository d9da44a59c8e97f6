#pragma once
// Joins split files whose segments are all in the temporary folder, after a copy
// run: segments may come from several discs over several runs, and the run that
// brings the last missing one joins the file. The segments are deleted only once
// the joined file is complete under its name; a failure keeps them all for a
// later try and leaves no short file behind.

#include <set>
#include <string>

#include "platform/result.h"
#include "tools/unspool/copy/copy_list.h"
#include "tools/unspool/copy/restore_folder.h"
#include "tools/unspool/copy/segment_claim.h"
#include "tools/unspool/description/restore_description.h"
#include "tools/unspool/reports/unspool_reports.h"

namespace lodestack::unspool {

class Reassembler {
public:
    Reassembler(const RestoreSettings& settings, UnspoolReports& reports, SegmentClaims& claims)
        : m_settings(settings), m_reports(reports), m_claims(claims) {}

    void reassembleAll(const CopyList& list);

private:
    struct SegmentSet {
        std::string stem;
        int count = 0;  // 0 while incomplete
        std::uint64_t bytes = 0;
    };

    void reassemble(const COPYINFO& record);
    SegmentSet findSegments(const std::string& stem) const;
    std::string segmentPath(const SegmentSet& set, int number) const;
    std::string joinedName(const COPYINFO& record, const FolderHandle& folder,
                           bool unverified) const;
    // The bytes joined, or why the file could not be joined.
    Result<std::uint64_t> join(const SegmentSet& set, const RestoreFolder& folder,
                               const std::string& name, bool replace);
    void deleteSegments(const SegmentSet& set);

    const RestoreSettings& m_settings;
    UnspoolReports& m_reports;
    SegmentClaims& m_claims;
    std::set<std::string> m_tried;  // stems already handled in this run
};

}  // namespace lodestack::unspool
