#include "tools/tallyman/planner.h"

#include <algorithm>
#include <limits>

#include "platform/text/text.h"
#include "tools/common/conflict_names.h"
#include "tools/common/disc_limits.h"
#include "tools/tallyman/checksum_room.h"
#include "tools/tallyman/disc_list.h"
#include "tools/tallyman/reports.h"
#include "tools/tallyman/segment_writer.h"

namespace lodestack::tallyman {
namespace {

std::string childSource(const std::string& source, const std::string& name) {
    return source + "/" + name;
}

// The checksum line charged for each segment of a split file: the last segment's, numbered
// as high as the file's size allows, so no segment's real line is longer.
std::uint64_t segmentLineBytes(const DirFileInfo& file, const JobSettings& job,
                               std::string_view discPath) {
    if (!job.checksumsOn) {
        return 0;
    }
    const auto mostSegments = static_cast<int>(std::min<std::uint64_t>(
        file.size, static_cast<std::uint64_t>(std::numeric_limits<int>::max())));
    return checksumLineBytes(segmentDiscName(discPath, mostSegments, true));
}

// Walks the tree once; folders nest no deeper than a listable path. The path of the
// node at hand is kept raw and as stored in two buffers that grow and shrink by one
// name, so a million files cost no path strings, and a folder's names are checked
// once for all the files below it.
class UnplaceableSearch {
public:
    explicit UnplaceableSearch(const JobSettings& job) : m_job(job) {}

    // folderProblem: what is wrong with a name of the folders the list is in.
    std::optional<Unplaceable> inList(const NodeList& list,
                                      const std::optional<std::string>& folderProblem) {
        for (const auto& node : list) {
            const PathMark mark = enter(node->name);
            std::optional<Unplaceable> found;
            if (node->isFolder) {
                found =
                    inList(node->children,
                           folderProblem ? folderProblem : tools::discPathProblem(m_storedName));
            } else {
                found = inFile(*node, folderProblem);
                if (found) {
                    found->sourcePath = "/" + m_rawPath;  // the file, not the folders it is in
                }
            }
            if (found) {
                return found;
            }
            leave(mark);
        }
        return std::nullopt;
    }

private:
    struct PathMark {
        std::size_t raw = 0;
        std::size_t stored = 0;
    };

    PathMark enter(std::string_view name) {
        const PathMark mark{m_rawPath.size(), m_storedPath.size()};
        if (!m_rawPath.empty()) {
            m_rawPath += '/';
            m_storedPath += '/';
        }
        m_rawPath += name;
        // Invalid bytes are escaped one by one, so a path's stored form is the stored
        // forms of its names joined.
        m_storedName = text::escapeInvalidUtf8(name);
        m_storedPath += m_storedName;
        return mark;
    }

    void leave(const PathMark& mark) {
        m_rawPath.resize(mark.raw);
        m_storedPath.resize(mark.stored);
    }

    // The problem of the stored path at hand with its last name replaced by
    // storedName: its length, else its folders' names, else the name itself.
    std::optional<std::string> pathProblem(std::string_view storedName,
                                           const std::optional<std::string>& folderProblem) const {
        const std::string_view folders =
            std::string_view(m_storedPath).substr(0, m_storedPath.size() - m_storedName.size());
        if (folders.size() + storedName.size() > tools::kMaxDiscPathBytes) {
            return tools::discPathProblem(std::string(folders).append(storedName));
        }
        return folderProblem ? folderProblem : tools::discPathProblem(storedName);
    }

    std::optional<Unplaceable> inFile(const DirFileInfo& file,
                                      const std::optional<std::string>& folderProblem) const {
        const auto discSize = static_cast<std::uint64_t>(std::max<std::int64_t>(m_job.discSize, 1));
        const bool splittable =
            m_job.splitOn && static_cast<std::int64_t>(file.size) >= m_job.fileSplitThreshold;
        const bool splitsOnEmptyDisc =
            splittable && m_job.freeSpaceSplitThreshold <= m_job.discSize;
        const std::uint64_t line = m_job.checksumsOn ? checksumLineBytes(m_rawPath) : 0;
        if (file.size + line > discSize && !splitsOnEmptyDisc) {
            return Unplaceable{{}, "larger than a disc and may not be split"};
        }
        if (auto problem = pathProblem(m_storedName, folderProblem)) {
            return Unplaceable{{}, *problem};
        }
        if (!splittable || file.size < 2) {
            return std::nullopt;
        }
        // A split file's segments carry a longer name: the longest is the last one.
        const auto segments = static_cast<int>(std::min<std::uint64_t>(
            file.size / discSize + 2, static_cast<std::uint64_t>(std::numeric_limits<int>::max())));
        const std::string lastSegment = segmentDiscName(m_storedName, segments, true);
        if (auto problem = pathProblem(lastSegment, folderProblem)) {
            return Unplaceable{{}, "when split: " + *problem};
        }
        if (segmentLineBytes(file, m_job, m_rawPath) >= discSize) {
            return Unplaceable{{},
                               "when split: a disc cannot hold a segment with its checksum line"};
        }
        return std::nullopt;
    }

    const JobSettings& m_job;
    std::string m_rawPath;     // below the disc root, as the tree names it
    std::string m_storedPath;  // the same path as the disc stores it
    std::string m_storedName;  // the last name of m_storedPath
};

}  // namespace

std::optional<Unplaceable> findUnplaceableFile(const NodeList& topLevel, const JobSettings& job) {
    return UnplaceableSearch(job).inList(topLevel, std::nullopt);
}

Planner::Planner(const JobSettings& job, std::string targetFolder, PlanPorts ports)
    : m_job(job), m_target(std::move(targetFolder)), m_ports(std::move(ports)) {}

PlanResult Planner::run(NodeList& topLevel) {
    if (m_job.checksumsOn) {
        chargeChecksumLines(topLevel);
    }
    beginDisc();
    if (m_ports.index != nullptr) {
        if (auto begun = m_ports.index->begin(); !begun) {
            m_ports.discLists.abandon();
            stop(indexPath(), begun.error());
            return {0, m_stoppedAt};
        }
    }
    // Top-level nodes are the first components below "/"; placing them as a list
    // with an empty prefix also carries a source that is a file directly under "/".
    if (!placeList(topLevel, "", "")) {
        m_ports.discLists.abandon();
        if (m_ports.index != nullptr) {
            m_ports.index->rollback();
        }
        return {m_discNumber - 1, m_stoppedAt};
    }
    // A split whose last segment filled its disc leaves a new disc with nothing on it.
    const bool lastListSaved = m_discNumber == 1 || m_discHoldsData;
    if (lastListSaved && m_ports.index != nullptr) {
        sealDiscList();  // its sync overlaps the index's commit
    }
    if (m_ports.index != nullptr) {
        if (auto committed = m_ports.index->commit(); !committed) {
            m_ports.index->rollback();
            m_ports.discLists.abandon();
            stop(indexPath(), committed.error());
            return {m_discNumber - 1, m_stoppedAt};
        }
    }
    if (!lastListSaved) {
        m_ports.discLists.abandon();
        return {m_discNumber - 1, std::nullopt};
    }
    if (!saveDiscList()) {
        return {m_discNumber - 1, m_stoppedAt};
    }
    return {m_discNumber, std::nullopt};
}

void Planner::beginDisc() {
    m_ports.discLists.start(discListPath(m_target, m_job.title, m_discNumber));
    if (m_job.labelLine) {
        m_ports.discLists.addLine(*m_job.labelLine + "-" + discNumberText(m_discNumber));
    }
    for (const std::string& line : m_job.passThroughLines) {
        m_ports.discLists.addLine(line);
    }
    m_bytesUsed = 0;
    m_discHoldsData = false;
    m_discSealed = false;
    m_discPaths.clear();
}

void Planner::addDataLine(const std::string& line) {
    m_ports.discLists.addLine(line);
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
        if ((!node.isFolder || node.enumerated) && fits(node.size + node.sumsBytes)) {
            m_bytesUsed += static_cast<std::int64_t>(node.size + node.sumsBytes);
            node.placed = true;
            const bool written = node.isFolder
                                     ? writeFolderWhole(node, joinDiscPath(destination, node.name),
                                                        childSource(source, node.name))
                                     : writeFile(node, destination, source);
            subtractFromAncestors(node, node.size);
            releaseChecksumLines(node, node.sumsBytes);
            return written;
        }
        if (node.isFolder) {
            return placeList(node.children, joinDiscPath(destination, node.name),
                             childSource(source, node.name));
        }
        // A split never starts on a full disc: segment 1 would be empty.
        const auto lineBytes = static_cast<std::int64_t>(
            segmentLineBytes(node, m_job, joinDiscPath(destination, node.name)));
        if (maySplit(node) && m_bytesUsed + lineBytes < m_job.discSize) {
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

bool Planner::writeFolderWhole(const DirFileInfo& folder, const std::string& destination,
                               const std::string& source) {
    for (const auto& child : folder.children) {
        const bool written = child->isFolder
                                 ? writeFolderWhole(*child, joinDiscPath(destination, child->name),
                                                    childSource(source, child->name))
                                 : writeFile(*child, destination, source);
        if (!written) {
            return false;
        }
    }
    return true;
}

bool Planner::writeFile(const DirFileInfo& file, const std::string& destination,
                        const std::string& source) {
    const std::string sourcePath = childSource(source, file.name);
    const std::string discName = claimDiscName(destination, file, sourcePath);
    if (discName != file.name && m_job.checksumsOn) {
        // A copy name is longer than the name its line was counted with.
        m_bytesUsed += static_cast<std::int64_t>(
            checksumLineBytes(joinDiscPath(destination, discName)) - file.sumsBytes);
    }
    addDataLine(dataLine(joinDiscPath(destination, discName), sourcePath));
    m_ports.report(kItemFile, sourcePath, "");
    return addToIndex(
        {destination, discName, file.name, file.size, m_discNumber, file.lastWriteTime});
}

// Two sources can reach one path on the disc (a name with an invalid byte stored as
// "%FF" beside a real "%FF"): the later one takes the first free copy name and the
// report names both, so neither is lost.
// The destination is the path of the file's folders, so the claim can name it by its node.
std::string Planner::claimDiscName(const std::string& destination, const DirFileInfo& file,
                                   const std::string& sourcePath) {
    const auto stored = [&destination](const std::string& candidate) {
        return text::escapeInvalidUtf8(joinDiscPath(destination, candidate));
    };
    const std::optional<std::string> firstSource =
        m_discPaths.claimOwnName(file, stored(file.name));
    if (!firstSource) {
        return file.name;
    }
    std::string freeName = tools::firstFreeName(file.name, true, [&](const std::string& candidate) {
        return m_discPaths.contains(stored(candidate));
    });
    m_discPaths.claim(stored(freeName), sourcePath);
    m_ports.report(kItemRenamed, sourcePath, *firstSource);
    return freeName;
}

// The segment files of all split files share the target folder: a hash that another
// file of the same name has taken moves on to the next free value.
std::uint32_t Planner::claimSegmentHash(const std::string& name, const std::string& sourcePath) {
    std::uint32_t hash = sourceHash(sourcePath);
    while (!m_segmentStems.insert(name + "." + hashText(hash)).second) {
        ++hash;
    }
    return hash;
}

bool Planner::addToIndex(const IndexedFile& file) {
    if (m_ports.index == nullptr) {
        return true;
    }
    auto added = m_ports.index->addFile(file);
    return added || stop(indexPath(), added.error());
}

std::string Planner::indexPath() const {
    return joinPath(m_target, m_job.indexFileName);
}

bool Planner::splitFile(DirFileInfo& file, const std::string& destination,
                        const std::string& source) {
    const std::string sourcePath = childSource(source, file.name);
    const std::uint32_t hash = claimSegmentHash(file.name, sourcePath);
    const auto size = static_cast<std::int64_t>(file.size);
    m_segmentLineBytes = static_cast<std::int64_t>(
        segmentLineBytes(file, m_job, joinDiscPath(destination, file.name)));
    // The segments' own lines are counted one by one instead of the whole file's.
    releaseChecksumLines(file, file.sumsBytes);
    // What one disc takes of the file: all of it but its checksum line.
    const std::int64_t room = m_job.discSize - m_segmentLineBytes;
    const std::int64_t beyondFirst = size - (room - m_bytesUsed);
    const std::int64_t segments = 1 + beyondFirst / room + (beyondFirst % room != 0);
    if (auto opened = m_ports.splitter.open(sourcePath); !opened) {
        return stop(sourcePath, opened.error());
    }
    std::int64_t take = room - m_bytesUsed;
    std::int64_t written = 0;
    for (int segment = 1; take != 0; ++segment) {
        if (!writeSegment(file, destination, sourcePath, segment, segment == segments, take,
                          hash)) {
            m_ports.splitter.close();
            return false;
        }
        written += take;
        take = written + room < size ? room : size - written;
    }
    m_ports.splitter.close();
    return true;
}

// Writes one segment and accounts for it; closes the disc it filled. The segment's
// "File" report follows the disc list's "Text" report when it filled its disc.
bool Planner::writeSegment(DirFileInfo& file, const std::string& destination,
                           const std::string& sourcePath, int segment, bool last,
                           std::int64_t bytes, std::uint32_t hash) {
    const std::string segmentPath =
        joinPath(m_target, segmentFileName(file.name, hash, segment, last));
    const std::string discName = segmentDiscName(file.name, segment, last);
    // A segment that fills its disc completes the disc's list before it is copied, so
    // the list's sync runs during the copy; a copy that fails drops the list.
    const bool fillsDisc = m_bytesUsed + bytes + m_segmentLineBytes >= m_job.discSize;
    addDataLine(dataLine(joinDiscPath(destination, discName), segmentPath));
    if (fillsDisc) {
        sealDiscList();
    }
    if (auto copied = m_ports.splitter.writeSegment(segmentPath, static_cast<std::uint64_t>(bytes));
        !copied) {
        return stop(sourcePath, copied.error());
    }
    m_bytesUsed += bytes + m_segmentLineBytes;
    subtractFromAncestors(file, static_cast<std::uint64_t>(bytes));
    m_discPaths.claim(text::escapeInvalidUtf8(joinDiscPath(destination, discName)), segmentPath);
    m_ports.report(kItemSplit, segmentPath, "");
    if (!addToIndex({destination, discName, file.name, static_cast<std::uint64_t>(bytes),
                     m_discNumber, file.lastWriteTime})) {
        return false;
    }
    if (fillsDisc && !closeDisc()) {
        return false;
    }
    m_ports.report(kItemFile, segmentPath, "");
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

void Planner::addIndexLine() {
    if (m_ports.index != nullptr && m_job.addIndexOn) {
        m_ports.discLists.addLine(
            dataLine(m_job.indexFileName, joinPath(m_target, m_job.indexFileName)));
    }
}

void Planner::sealDiscList() {
    addIndexLine();
    m_ports.discLists.syncAhead();
    m_discSealed = true;
}

bool Planner::saveDiscList() {
    if (!m_discSealed) {
        addIndexLine();
    }
    const std::string path = discListPath(m_target, m_job.title, m_discNumber);
    if (auto finished = m_ports.discLists.finish(); !finished) {
        return stop(path, finished.error());
    }
    m_ports.report(kItemText, path, "");
    return true;
}

bool Planner::stop(const std::string& path, const Error& why) {
    m_stoppedAt = PlanStop{path, why.message};
    return false;
}

}  // namespace lodestack::tallyman
