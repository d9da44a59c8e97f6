#include "tools/tallyman/planner.h"

#include "tools/tallyman/disc_list.h"
#include "tools/tallyman/reports.h"
#include "tools/tallyman/segment_writer.h"

namespace lodestack::tallyman {
namespace {

bool anyUnplaceable(const NodeList& list, const JobSettings& job) {
    const auto discSize = static_cast<std::uint64_t>(std::max<std::int64_t>(job.discSize, 0));
    const bool splitsOnEmptyDisc = job.splitOn && job.freeSpaceSplitThreshold <= job.discSize;
    for (const auto& node : list) {
        if (node->isFolder) {
            if (anyUnplaceable(node->children, job)) {
                return true;
            }
            continue;
        }
        const bool splittable =
            splitsOnEmptyDisc && static_cast<std::int64_t>(node->size) >= job.fileSplitThreshold;
        if (node->size > discSize && !splittable) {
            return true;
        }
    }
    return false;
}

std::string childSource(const std::string& source, const std::string& name) {
    return source + "/" + name;
}

}  // namespace

bool hasUnplaceableFile(const NodeList& topLevel, const JobSettings& job) {
    return anyUnplaceable(topLevel, job);
}

Planner::Planner(const JobSettings& job, std::string targetFolder, PlanPorts ports)
    : m_job(job), m_target(std::move(targetFolder)), m_ports(std::move(ports)) {}

PlanResult Planner::run(NodeList& topLevel) {
    beginDisc();
    if (m_ports.index != nullptr) {
        m_ports.index->begin();
    }
    // Top-level nodes are the first components below "/"; placing them as a list
    // with an empty prefix also carries a source that is a file directly under "/".
    if (!placeList(topLevel, "", "")) {
        if (m_ports.index != nullptr) {
            m_ports.index->rollback();
        }
        return {m_discNumber - 1, m_stoppedAt};
    }
    if (m_ports.index != nullptr) {
        m_ports.index->commit();
    }
    // A split whose last segment filled its disc leaves a new disc with nothing on it.
    if (m_discNumber > 1 && !m_discHoldsData) {
        return {m_discNumber - 1, std::nullopt};
    }
    if (!saveDiscList()) {
        return {m_discNumber - 1, m_stoppedAt};
    }
    return {m_discNumber, std::nullopt};
}

void Planner::beginDisc() {
    m_discList.clear();
    if (m_job.labelLine) {
        m_discList.push_back(*m_job.labelLine + "-" + discNumberText(m_discNumber));
    }
    m_discList.insert(m_discList.end(), m_job.passThroughLines.begin(),
                      m_job.passThroughLines.end());
    m_bytesUsed = 0;
    m_discHoldsData = false;
}

void Planner::addDataLine(std::string line) {
    m_discList.push_back(std::move(line));
    m_discHoldsData = true;
}

bool Planner::placeList(NodeList& list, const std::string& destination, const std::string& source) {
    for (auto& node : list) {
        if (!node->placed && !placeNode(*node, destination, source)) {
            return false;
        }
    }
    return true;
}

bool Planner::placeNode(DirFileInfo& node, const std::string& destination,
                        const std::string& source) {
    while (true) {
        if ((!node.isFolder || node.enumerated) && fits(node.size)) {
            m_bytesUsed += static_cast<std::int64_t>(node.size);
            node.placed = true;
            if (node.isFolder) {
                writeFolderWhole(node, joinDiscPath(destination, node.name),
                                 childSource(source, node.name));
            } else {
                writeFile(node, destination, source);
            }
            subtractFromAncestors(node, node.size);
            return true;
        }
        if (node.isFolder) {
            return placeList(node.children, joinDiscPath(destination, node.name),
                             childSource(source, node.name));
        }
        // A split never starts on a full disc: segment 1 would be empty.
        if (maySplit(node) && m_bytesUsed < m_job.discSize) {
            return splitFile(node, destination, source);
        }
        if (!closeDisc()) {
            return false;
        }
    }
}

bool Planner::fits(std::uint64_t size) const {
    return m_bytesUsed + static_cast<std::int64_t>(size) <= m_job.discSize;
}

bool Planner::maySplit(const DirFileInfo& file) const {
    return m_job.splitOn && m_job.discSize - m_bytesUsed >= m_job.freeSpaceSplitThreshold &&
           static_cast<std::int64_t>(file.size) >= m_job.fileSplitThreshold;
}

void Planner::writeFolderWhole(const DirFileInfo& folder, const std::string& destination,
                               const std::string& source) {
    for (const auto& child : folder.children) {
        if (child->isFolder) {
            writeFolderWhole(*child, joinDiscPath(destination, child->name),
                             childSource(source, child->name));
        } else {
            writeFile(*child, destination, source);
        }
    }
}

void Planner::writeFile(const DirFileInfo& file, const std::string& destination,
                        const std::string& source) {
    const std::string sourcePath = childSource(source, file.name);
    addDataLine(dataLine(joinDiscPath(destination, file.name), sourcePath));
    m_ports.report(kItemFile, sourcePath);
    if (m_ports.index != nullptr) {
        m_ports.index->addFile(
            {destination, file.name, file.name, file.size, m_discNumber, file.lastWriteTime});
    }
}

bool Planner::splitFile(DirFileInfo& file, const std::string& destination,
                        const std::string& source) {
    const std::string sourcePath = childSource(source, file.name);
    const std::uint32_t hash = sourceHash(sourcePath);
    const auto size = static_cast<std::int64_t>(file.size);
    const std::int64_t discSize = m_job.discSize;
    const std::int64_t beyondFirst = size - (discSize - m_bytesUsed);
    const std::int64_t segments = 1 + beyondFirst / discSize + (beyondFirst % discSize != 0);
    if (!m_ports.splitter.open(sourcePath)) {
        return stop(sourcePath);
    }
    std::int64_t take = discSize - m_bytesUsed;
    std::int64_t written = 0;
    for (int segment = 1; take != 0; ++segment) {
        if (!writeSegment(file, destination, segment, segment == segments, take, hash)) {
            m_ports.splitter.close();
            // A disc list that could not be saved has named itself already.
            return m_stoppedAt ? false : stop(sourcePath);
        }
        written += take;
        take = written + discSize < size ? discSize : size - written;
    }
    m_ports.splitter.close();
    return true;
}

// Writes one segment and accounts for it; closes the disc it filled. The segment's
// "File" report follows the disc list's "Text" report when it filled its disc.
bool Planner::writeSegment(DirFileInfo& file, const std::string& destination, int segment,
                           bool last, std::int64_t bytes, std::uint32_t hash) {
    const std::string segmentPath =
        joinPath(m_target, segmentFileName(file.name, hash, segment, last));
    if (!m_ports.splitter.writeSegment(segmentPath, static_cast<std::uint64_t>(bytes))) {
        return false;
    }
    m_bytesUsed += bytes;
    subtractFromAncestors(file, static_cast<std::uint64_t>(bytes));
    const std::string discName = segmentDiscName(file.name, segment, last);
    addDataLine(dataLine(joinDiscPath(destination, discName), segmentPath));
    m_ports.report(kItemSplit, segmentPath);
    if (m_ports.index != nullptr) {
        m_ports.index->addFile({destination, discName, file.name, static_cast<std::uint64_t>(bytes),
                                m_discNumber, file.lastWriteTime});
    }
    if (m_bytesUsed >= m_job.discSize && !closeDisc()) {
        return false;
    }
    m_ports.report(kItemFile, segmentPath);
    return true;
}

bool Planner::closeDisc() {
    if (!saveDiscList()) {
        return false;
    }
    ++m_discNumber;
    beginDisc();
    return true;
}

bool Planner::saveDiscList() {
    if (m_ports.index != nullptr && m_job.addIndexOn) {
        m_discList.push_back(
            dataLine(m_job.indexFileName, joinPath(m_target, m_job.indexFileName)));
    }
    const std::string path = discListPath(m_target, m_job.title, m_discNumber);
    if (!m_ports.discLists.save(path, m_discList)) {
        return stop(path);
    }
    m_discList.clear();
    m_ports.report(kItemText, path);
    return true;
}

bool Planner::stop(const std::string& path) {
    m_stoppedAt = path;
    return false;
}

}  // namespace lodestack::tallyman
