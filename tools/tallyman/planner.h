#pragma once
// The planning walk: fills disc after disc from the sorted source tree. A folder
// goes whole when it fits, else it is opened up; a file that does not fit starts a
// new disc or, when splitting is allowed, is cut into segments that fill the current
// disc exactly and then whole discs.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tools/tallyman/disc_path_claims.h"
#include "tools/tallyman/job_description.h"
#include "tools/tallyman/plan_ports.h"
#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

using PlanReport =
    std::function<void(std::string_view item, const std::string& value, const std::string& value2)>;

struct PlanPorts {
    DiscListStore& discLists;
    FileSplitter& splitter;
    FileIndex* index;  // null when the index is off
    PlanReport report;
};

// Where the plan stopped and why: the source that could not be split, the disc list
// that could not be saved or the index database that could not be written.
struct PlanStop {
    std::string path;
    std::string reason;
    bool operator==(const PlanStop&) const = default;
};

struct PlanResult {
    int discListsWritten = 0;
    std::optional<PlanStop> stoppedAt;
};

struct Unplaceable {
    std::string sourcePath;
    std::string reason;
};

// The first file no disc can ever take: larger than a disc and not allowed to be
// split there, or with a name or path (a segment's included) longer than a disc
// holds. Such a file would be retried on new empty discs forever.
std::optional<Unplaceable> findUnplaceableFile(const NodeList& topLevel, const JobSettings& job);

class Planner {
public:
    // The job's disc size must be above 0 and the tree must hold no unplaceable file.
    Planner(const JobSettings& job, std::string targetFolder, PlanPorts ports);

    PlanResult run(NodeList& topLevel);

private:
    void beginDisc();
    void addDataLine(const std::string& line);
    bool placeList(NodeList& list, const std::string& destination, const std::string& source);
    bool placeNode(DirFileInfo& node, const std::string& destination, const std::string& source);
    bool fits(std::uint64_t size) const;
    bool maySplit(const DirFileInfo& file) const;
    bool writeFolderWhole(const DirFileInfo& folder, const std::string& destination,
                          const std::string& source);
    bool writeFile(const DirFileInfo& file, const std::string& destination,
                   const std::string& source);
    std::string claimDiscName(const std::string& destination, const DirFileInfo& file,
                              const std::string& sourcePath);
    std::uint32_t claimSegmentHash(const std::string& name, const std::string& sourcePath);
    bool addToIndex(const IndexedFile& file);
    std::string indexPath() const;
    bool splitFile(DirFileInfo& file, const std::string& destination, const std::string& source);
    bool writeSegment(DirFileInfo& file, const std::string& destination,
                      const std::string& sourcePath, int segment, bool last, std::int64_t bytes,
                      std::uint32_t hash);
    bool closeDisc();
    void addIndexLine();
    // The disc's list is complete: its last line is added and its sync begins.
    void sealDiscList();
    bool saveDiscList();
    bool stop(const std::string& path, const Error& why);

    const JobSettings& m_job;
    std::string m_target;
    PlanPorts m_ports;
    int m_discNumber = 1;
    std::int64_t m_bytesUsed = 0;
    // The checksum line charged for each segment of the file being split.
    std::int64_t m_segmentLineBytes = 0;
    bool m_discHoldsData = false;
    bool m_discSealed = false;  // the list holds its last line and is being synced
    std::optional<PlanStop> m_stoppedAt;
    DiscPathClaims m_discPaths;
    // "<name>.<hash>" of every split file of the job: their segment files share a folder.
    std::unordered_set<std::string> m_segmentStems;
};

}  // namespace lodestack::tallyman
