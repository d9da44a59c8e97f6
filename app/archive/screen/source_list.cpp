/*
 * Compares paths with folders by whole components and keeps the source list as an ordered vector
 * plus a sorted set of the same paths; add, remove and clear change both together. Ancestor checks
 * walk parentFolder up to the root and probe the set at each step, so one check costs as many
 * look-ups as the path is deep, whatever the list's length. add drops entries below the incoming
 * paths but does not test the incoming paths against existing entries; newcomers does that
 * filtering.
 */
#include "app/archive/screen/source_list.h"

namespace lodestack::corvath {

bool liesInside(std::string_view path, std::string_view folder) {
    if (folder.empty() || path.size() <= folder.size() || !path.starts_with(folder)) {
        return false;
    }
    // The boundary is either the folder's own trailing slash, as with "/" holding "/x", or a slash
    // right after the prefix. So "/x/Database" is not inside "/x/Data".
    return folder.back() == '/' || path[folder.size()] == '/';
}

bool coveredBy(std::string_view path, std::string_view folder) {
    return path == folder || liesInside(path, folder);
}

std::string parentFolder(std::string_view path) {
    const auto slash = path.rfind('/');
    if (path.size() <= 1 || slash == std::string_view::npos) {
        return {};
    }
    // A slash at index 0 means the parent is the root, so "/x" gives "/" and not an empty string.
    // A path with no slash at all has no parent.
    return std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
}

std::string displayName(std::string_view path) {
    const auto slash = path.rfind('/');
    if (path.size() <= 1 || slash == std::string_view::npos) {
        return std::string(path);
    }
    return std::string(path.substr(slash + 1));
}

namespace {

// True when a folder above path (not path itself) is in the set.
bool hasAncestorIn(std::string_view path, const std::set<std::string, std::less<>>& folders) {
    // Stops once parentFolder returns empty at the root. For "/x/Data/a" it probes "/x/Data", "/x"
    // and "/".
    for (std::string folder = parentFolder(path); !folder.empty(); folder = parentFolder(folder)) {
        if (folders.contains(folder)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::string> SourceList::add(const std::vector<std::string>& paths) {
    const std::set<std::string, std::less<>> added(paths.begin(), paths.end());
    std::vector<std::string> dropped;
    std::erase_if(m_entries, [&](std::string& entry) {
        // Only strict ancestors count, so an entry equal to a new path stays where it is, and the
        // insert below then skips that path.
        if (!hasAncestorIn(entry, added)) {
            return false;
        }
        m_index.erase(entry);
        dropped.push_back(std::move(entry));
        return true;
    });
    for (const auto& path : paths) {
        // A path given twice, or already listed, fails the insert and is appended only once.
        if (m_index.insert(path).second) {
            m_entries.push_back(path);
        }
    }
    return dropped;
}

void SourceList::remove(const std::vector<std::string>& paths) {
    const std::set<std::string, std::less<>> removed(paths.begin(), paths.end());
    // Paths that were never listed match nothing here and erase nothing from the index.
    std::erase_if(m_entries, [&](const std::string& entry) { return removed.contains(entry); });
    for (const auto& path : paths) {
        m_index.erase(path);
    }
}

void SourceList::clear() {
    m_entries.clear();
    m_index.clear();
}

bool SourceList::covers(std::string_view path) const {
    return m_index.contains(path) || hasAncestorIn(path, m_index);
}

std::vector<std::string> SourceList::newcomers(const std::vector<std::string>& chosen) const {
    const std::set<std::string, std::less<>> chosenSet(chosen.begin(), chosen.end());
    std::set<std::string, std::less<>> taken;
    std::vector<std::string> result;
    for (const auto& path : chosen) {
        // The ancestor test looks at the whole chosen set, not just the paths before this one, so
        // "/home/ann/doc" is dropped even though "/home/ann" comes after it. taken drops repeats
        // of the same path.
        if (!covers(path) && !hasAncestorIn(path, chosenSet) && taken.insert(path).second) {
            result.push_back(path);
        }
    }
    return result;
}

}  // namespace lodestack::corvath
