#pragma once
// Item models over a FileTree: the folder tree and the contents of one folder.
// Views ask only for the rows they show, so a million-file job costs no widget
// per file or folder.

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QStringList>
#include <memory>
#include <optional>

#include "app/catalogue/model/file_tree.h"

namespace lodestack::catalogue {

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject* parent = nullptr);

    void setTree(std::shared_ptr<const FileTree> tree);

    QModelIndex indexOf(FolderId folder) const;
    FolderId folderAt(const QModelIndex& index) const;

    QModelIndex index(int row, int column, const QModelIndex& parent) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::shared_ptr<const FileTree> m_tree;
};

// Sub-folders first, then the folder's files: name, "%s  KB", date.
class FolderContentModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit FolderContentModel(QObject* parent = nullptr);

    void setTree(std::shared_ptr<const FileTree> tree);
    void showFolder(std::optional<FolderId> folder);
    void setColumnTitles(const QStringList& titles);

    // The folder a row stands for; nothing for a file row.
    std::optional<FolderId> folderOfRow(int row) const;

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const FileTree> m_tree;
    std::optional<FolderId> m_folder;
    QStringList m_titles;
};

}  // namespace lodestack::catalogue
