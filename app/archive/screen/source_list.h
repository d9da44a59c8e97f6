#pragma once
// The archive sources: full paths in the order added, none inside another. This
// order becomes the job's source lines.

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lodestack::corvath {

// True when path lies below folder ("/x/Data/a" is below "/x/Data", "/x/Database" is not).
bool liesInside(std::string_view path, std::string_view folder);
// True when path equals folder or lies below it.
bool coveredBy(std::string_view path, std::string_view folder);
// The folder that holds path ("/" for "/x"); empty for "/" itself.
std::string parentFolder(std::string_view path);
// The last component of path, or the path itself for "/".
std::string displayName(std::string_view path);

class SourceList {
public:
    const std::vector<std::string>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

    // Drops the entries below the new paths, then appends them; returns the dropped
    // entries. One pass over the list however many paths come, so adding thousands
    // stays linear.
    std::vector<std::string> add(const std::vector<std::string>& paths);
    void remove(const std::vector<std::string>& paths);
    void clear();

    // True when the path is an entry or lies below one.
    bool covers(std::string_view path) const;

    // Of the chosen paths, those that neither an entry nor an earlier chosen path
    // already covers, in order: adding them can never count a file twice.
    std::vector<std::string> newcomers(const std::vector<std::string>& chosen) const;

private:
    std::vector<std::string> m_entries;
    std::set<std::string, std::less<>> m_index;  // the same paths, for look-ups
};

}  // namespace lodestack::corvath
