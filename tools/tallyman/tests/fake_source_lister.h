/*
 * Serves a tree of folders and files from memory through the SourceLister interface. add() stores
 * each entry under its full path and first creates every missing folder above it, so listing a
 * folder yields its children in the order they were first added. lookUp reads the entry map. list
 * counts each call per folder, which listings() reads back, and returns no listing for folders
 * marked unlistable.
 */
#pragma once
// An in-memory file system for the source tree and the planning walk.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/tallyman/source_tree.h"

namespace lodestack::tallyman {

class FakeSourceLister : public SourceLister {
public:
    // Adds a file and every folder above it; entries keep the order they were added in.
    void addFile(const std::string& path, std::uint64_t size, std::int64_t lastWriteTime = 0) {
        add(path, DirectoryEntry{baseName(path), false, size, lastWriteTime});
    }
    void addFolder(const std::string& path) { add(path, DirectoryEntry{baseName(path), true}); }
    void makeUnlistable(const std::string& folder) { m_unlistable.insert(folder); }

    std::optional<DirectoryEntry> lookUp(const std::string& path) override {
        auto found = m_entries.find(path);
        return found == m_entries.end() ? std::nullopt : std::optional(found->second);
    }

    std::optional<std::vector<DirectoryEntry>> list(const std::string& folder) override {
        // Counted before the unlistable check, so a refused listing still shows in listings().
        ++m_listings[folder];
        if (m_unlistable.contains(folder)) {
            return std::nullopt;
        }
        std::vector<DirectoryEntry> entries;
        for (const std::string& child : m_children[folder]) {
            // at() always finds the child, because add() stores the entry before it records the
            // path under its parent.
            entries.push_back(m_entries.at(child));
        }
        return entries;
    }

    int listings(const std::string& folder) const {
        auto found = m_listings.find(folder);
        return found == m_listings.end() ? 0 : found->second;
    }

private:
    static std::string baseName(const std::string& path) {
        // For a path with no "/", rfind gives npos and npos + 1 wraps to 0, so the whole path is
        // the base name.
        return path.substr(path.rfind('/') + 1);
    }
    static std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

    void add(const std::string& path, DirectoryEntry entry) {
        // A path added twice keeps its first entry, so a folder shared by many files is stored and
        // listed once.
        if (m_entries.contains(path)) {
            return;
        }
        const std::string parent = parentOf(path);
        // For "/d" the parent is the empty string: no entry is made for it, but "/d" is still
        // recorded as its child.
        if (!parent.empty()) {
            addFolder(parent);
        }
        m_entries[path] = std::move(entry);
        m_children[parent].push_back(path);
    }

    std::map<std::string, DirectoryEntry> m_entries;
    std::map<std::string, std::vector<std::string>> m_children;
    std::set<std::string> m_unlistable;
    std::map<std::string, int> m_listings;
};

}  // namespace lodestack::tallyman
