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
#include <vector>

#include "tools/tallyman/job_description.h"
#include "tools/tallyman/plan_ports.h"
#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

using PlanReport = std::function<void(std::string_view item, const std::string& value)>;

struct PlanPorts {
    DiscListStore& discLists;
    FileSplitter& splitter;
    FileIndex* index;  // null when the index is off
    PlanReport report;
};

struct PlanResult {
    int discListsWritten = 0;
    // Set when the plan stopped: the source that could not be split or the disc list
    // that could not be saved.
    std::optional<std::string> stoppedAt;
};

// True when a file could only ever be retried on new empty discs: larger than a disc
// and not allowed to be split there.
bool hasUnplaceableFile(const NodeList& topLevel, const JobSettings& job);

class Planner {
public:
    // The job's disc size must be above 0 and the tree must hold no unplaceable file.
    Planner(const JobSettings& job, std::string targetFolder, PlanPorts ports);

    PlanResult run(NodeList& topLevel);

private:
    void beginDisc();
    void addDataLine(std::string line);
    bool placeList(NodeList& list, const std::string& destination, const std::string& source);
    bool placeNode(DirFileInfo& node, const std::string& destination, const std::string& source);
    bool fits(std::uint64_t size) const;
    bool maySplit(const DirFileInfo& file) const;
    void writeFolderWhole(const DirFileInfo& folder, const std::string& destination,
                          const std::string& source);
    void writeFile(const DirFileInfo& file, const std::string& destination,
                   const std::string& source);
    bool splitFile(DirFileInfo& file, const std::string& destination, const std::string& source);
    bool writeSegment(DirFileInfo& file, const std::string& destination, int segment, bool last,
                      std::int64_t bytes, std::uint32_t hash);
    bool closeDisc();
    bool saveDiscList();
    bool stop(const std::string& path);

    const JobSettings& m_job;
    std::string m_target;
    PlanPorts m_ports;
    int m_discNumber = 1;
    std::int64_t m_bytesUsed = 0;
    std::vector<std::string> m_discList;
    bool m_discHoldsData = false;
    std::optional<std::string> m_stoppedAt;
};

}  // namespace lodestack::tallyman
