#pragma once
// tvFileFolder: the machine's folders, listed when a node is first expanded.
// Entries that are sources already, or that the count would skip, are not shown.

#include <QFileIconProvider>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/archive/screen/folder_listing.h"

namespace lodestack::corvath {

class FolderTree : public QTreeWidget {
    Q_OBJECT
public:
    using Hidden = std::function<bool(const std::string& path)>;

    FolderTree(std::string homeFolder, Hidden hidden, QWidget* parent = nullptr);

    // Drops every node and lists the top folders again.
    void rebuild();

    // The selected nodes, topmost only (a selected node's descendants are not
    // looked at), in tree order.
    std::vector<std::string> selectedPaths() const;

    // Deletes the nodes of these paths and of everything below them.
    void removePaths(const std::vector<std::string>& paths);
    // Shows the paths again below their folders' nodes (when those are listed);
    // a top folder becomes a top node again.
    void putBack(const std::vector<std::string>& paths);

    QTreeWidgetItem* findItem(const std::string& path) const;  // first node of the path
    static std::string pathOf(const QTreeWidgetItem* item);

private:
    QTreeWidgetItem* makeItem(const FolderEntry& entry);
    void listChildren(QTreeWidgetItem* item);
    void sortChildren(QTreeWidgetItem* parent);
    template <class Visit>
    void forEachItem(Visit visit) const;

    std::string m_home;
    Hidden m_hidden;
    QFileIconProvider m_icons;
};

}  // namespace lodestack::corvath
