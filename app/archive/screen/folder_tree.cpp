/*
 * Shows the machine's folders as a tree that fills in on demand. Each folder node starts with an
 * expand indicator and is listed through listFolder the first time it is expanded. Each item keeps
 * its path, its folder flag and a listed flag in user roles. forEachItem walks the tree depth
 * first in display order and lets the visitor prune a subtree. The selection, lookup, removal and
 * restore methods build on that walk, and restored nodes are put in place by sorting their parents
 * with sortedOrder.
 */
#include "app/archive/screen/folder_tree.h"

#include <QHeaderView>
#include <filesystem>
#include <map>

#include "app/archive/screen/source_list.h"

namespace lodestack::corvath {

namespace {

// Paths are stored as raw bytes, so file names that are not valid UTF-8 survive the round trip.
constexpr int kPathRole = Qt::UserRole;
constexpr int kFolderRole = Qt::UserRole + 1;
// This flag is set once a folder has been listed, and from the start for files, so listChildren
// reads each node at most once.
constexpr int kDoneRole = Qt::UserRole + 2;

bool isFolder(const QTreeWidgetItem* item) {
    return item->data(0, kFolderRole).toBool();
}

FolderEntry entryOf(const QTreeWidgetItem* item) {
    return {FolderTree::pathOf(item), isFolder(item)};
}

}  // namespace

FolderTree::FolderTree(std::string homeFolder, Hidden hidden, QWidget* parent)
    : QTreeWidget(parent), m_home(std::move(homeFolder)), m_hidden(std::move(hidden)) {
    setObjectName("tvFileFolder");
    setColumnCount(1);
    header()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);  // Ctrl and Shift
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(this, &QTreeWidget::itemExpanded, this, &FolderTree::listChildren);
}

std::string FolderTree::pathOf(const QTreeWidgetItem* item) {
    return item->data(0, kPathRole).toByteArray().toStdString();
}

QTreeWidgetItem* FolderTree::makeItem(const FolderEntry& entry) {
    auto* item = new QTreeWidgetItem;
    // Top nodes show their full path and every other node shows only its name.
    const bool top = entry.path == "/" || entry.path == m_home;
    item->setText(0, QString::fromStdString(top ? entry.path : displayName(entry.path)));
    item->setData(0, kPathRole, QByteArray::fromStdString(entry.path));
    item->setData(0, kFolderRole, entry.isFolder);
    item->setData(0, kDoneRole, !entry.isFolder);
    item->setIcon(0, m_icons.icon(entry.path == "/" ? QAbstractFileIconProvider::Drive
                                  : entry.isFolder  ? QAbstractFileIconProvider::Folder
                                                    : QAbstractFileIconProvider::File));
    if (entry.isFolder) {
        // The expander is shown before the folder is listed, since its children are not known yet.
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    }
    return item;
}

void FolderTree::rebuild() {
    clear();
    for (const auto& top : topFolders(m_home)) {
        addTopLevelItem(makeItem(top));
    }
}

void FolderTree::listChildren(QTreeWidgetItem* item) {
    if (item->data(0, kDoneRole).toBool()) {
        return;
    }
    // The node is marked before the folder is read, so a folder that cannot be read is not tried
    // again on later expansions. It simply ends with no children.
    item->setData(0, kDoneRole, true);
    const auto entries = listFolder(pathOf(item), m_hidden);
    if (entries) {
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(entries->size()));
        for (const auto& entry : *entries) {
            children.append(makeItem(entry));
        }
        item->addChildren(children);
    }
    // Once the folder is listed, an empty or unreadable folder loses its expander.
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

template <class Visit>
void FolderTree::forEachItem(Visit visit) const {
    std::vector<QTreeWidgetItem*> pending;
    // Pushing in reverse makes the pop order follow the tree from top to bottom.
    for (int i = topLevelItemCount() - 1; i >= 0; --i) {
        pending.push_back(topLevelItem(i));
    }
    while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        if (!visit(item)) {
            continue;  // the visitor does not want the descendants
        }
        for (int i = item->childCount() - 1; i >= 0; --i) {
            pending.push_back(item->child(i));
        }
    }
}

std::vector<std::string> FolderTree::selectedPaths() const {
    std::vector<std::string> paths;
    forEachItem([&](QTreeWidgetItem* item) {
        if (item->isSelected()) {
            paths.push_back(pathOf(item));
            // A selected node's subtree is not visited, so its selected descendants are not
            // reported as well.
            return false;
        }
        return true;
    });
    return paths;
}

QTreeWidgetItem* FolderTree::findItem(const std::string& path) const {
    QTreeWidgetItem* found = nullptr;
    forEachItem([&](QTreeWidgetItem* item) {
        if (!found && pathOf(item) == path) {
            found = item;
        }
        // The walk descends only while nothing has been found and coveredBy holds for the target
        // and this node's path, which keeps it off other branches.
        return !found && coveredBy(path, pathOf(item));
    });
    return found;
}

void FolderTree::removePaths(const std::vector<std::string>& paths) {
    // The paths go into a SourceList, so its covers() decides which nodes fall under a removed
    // path.
    const SourceList gone = [&] {
        SourceList list;
        list.add(paths);
        return list;
    }();
    std::vector<QTreeWidgetItem*> doomed;
    forEachItem([&](QTreeWidgetItem* item) {
        if (gone.covers(pathOf(item))) {
            doomed.push_back(item);
            // Nodes are collected during the walk and deleted after it. A doomed node's subtree is
            // not walked, so no item in the list is inside another and nothing is deleted twice.
            return false;
        }
        return true;
    });
    for (QTreeWidgetItem* item : doomed) {
        delete item;  // with its descendants
    }
}

void FolderTree::putBack(const std::vector<std::string>& paths) {
    // A multimap is used because one folder can have several listed nodes; the home folder, for
    // example, can be both a top node and a node below "/". Each of those nodes gets the restored
    // child.
    std::multimap<std::string, QTreeWidgetItem*> listedFolders;
    forEachItem([&](QTreeWidgetItem* item) {
        if (isFolder(item) && item->data(0, kDoneRole).toBool()) {
            listedFolders.emplace(pathOf(item), item);
        }
        return true;
    });
    std::set<QTreeWidgetItem*> touched;
    bool topTouched = false;
    for (const auto& path : paths) {
        if (path == "/" || path == m_home) {
            addTopLevelItem(makeItem({path, true}));
            topTouched = true;
        }
        const auto [first, last] = listedFolders.equal_range(parentFolder(path));
        for (auto it = first; it != last; ++it) {
            // symlink_status is used, so a link to a folder counts as a file. A path that cannot
            // be read also counts as a file.
            std::error_code ignored;
            const bool folder =
                std::filesystem::is_directory(std::filesystem::symlink_status(path, ignored));
            // A parent that has not been listed is not in the map and gets nothing here. It shows
            // the path when it is first expanded.
            it->second->addChild(makeItem({path, folder}));
            touched.insert(it->second);
        }
    }
    // Each touched parent is sorted once, after all additions.
    for (QTreeWidgetItem* parent : touched) {
        sortChildren(parent);
    }
    if (topTouched) {
        sortChildren(invisibleRootItem());
    }
}

void FolderTree::sortChildren(QTreeWidgetItem* parent) {
    // The children are taken off, their entries are ordered with sortedOrder, and the same items
    // are put back in that order, keeping their subtrees and flags.
    const QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::vector<FolderEntry> entries;
    entries.reserve(static_cast<std::size_t>(children.size()));
    for (const auto* child : children) {
        entries.push_back(entryOf(child));
    }
    QList<QTreeWidgetItem*> sorted;
    for (const std::size_t index : sortedOrder(entries)) {
        sorted.append(children[static_cast<qsizetype>(index)]);
    }
    parent->addChildren(sorted);
}

}  // namespace lodestack::corvath
