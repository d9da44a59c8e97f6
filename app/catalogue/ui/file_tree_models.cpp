/*
 * Two Qt item models read a shared, immutable FileTree on demand instead of copying its entries.
 * FolderTreeModel shows the folder hierarchy as a one-column tree, and FolderContentModel shows
 * one folder's sub-folders followed by its files as a three-column table. Each keeps only a
 * shared_ptr to the tree and answers index, rowCount and data by querying it on every call.
 * FolderTreeModel stores each folder in the model index's internal id, so index and parent can
 * navigate without any storage per node. Either model is reset by setTree, and FolderContentModel
 * reports no rows until showFolder names a folder.
 */
#include "app/catalogue/ui/file_tree_models.h"

#include <QApplication>
#include <QStyle>

#include "app/catalogue/model/job_summary.h"

namespace lodestack::catalogue {
namespace {

// Builds the QString from the view's pointer and length, so the text need not end in a null
// character.
QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The folder is carried in the index's internal id, one above its FolderId so
// that 0 stays "no folder".
quintptr idOf(FolderId folder) {
    return static_cast<quintptr>(folder) + 1;
}

// Icons come from the application's current style, so they match the rest of the interface.
QIcon folderIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_DirIcon);
}

QIcon fileIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_FileIcon);
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// The reset makes attached views drop every index they hold, because those indexes carry folder
// ids from the old tree; a null tree leaves the model empty.
void FolderTreeModel::setTree(std::shared_ptr<const FileTree> tree) {
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

// The root maps to the invalid index, which is Qt's top of a tree, so the root's children become
// the top-level rows; any other folder gets the row the tree reports for it.
QModelIndex FolderTreeModel::indexOf(FolderId folder) const {
    if (!m_tree || folder == FileTree::kRoot) {
        return {};
    }
    return createIndex(static_cast<int>(m_tree->row(folder)), 0, idOf(folder));
}

FolderId FolderTreeModel::folderAt(const QModelIndex& index) const {
    // The inverse of idOf: an index with internal id 5 stands for FolderId 4, and an invalid index
    // stands for the root.
    return index.isValid() ? static_cast<FolderId>(index.internalId() - 1) : FileTree::kRoot;
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (!m_tree || column != 0 || row < 0) {
        return {};
    }
    // The parent's children are looked up again on each call; row picks one of them, and that
    // child's id goes into the new index.
    const auto kids = m_tree->children(folderAt(parent));
    if (static_cast<std::size_t>(row) >= kids.size()) {
        return {};
    }
    return createIndex(row, 0, idOf(kids[static_cast<std::size_t>(row)]));
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!m_tree || !child.isValid()) {
        return {};
    }
    // The index is built from the parent folder; when that parent is FileTree::kRoot, indexOf
    // returns the invalid index, as Qt expects for top-level items.
    return indexOf(m_tree->parent(folderAt(child)));
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, so a parent in a later column gets no rows.
    if (!m_tree || parent.column() > 0) {
        return 0;
    }
    return static_cast<int>(m_tree->children(folderAt(parent)).size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!m_tree || !index.isValid()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return qs(m_tree->folderName(folderAt(index)));
    }
    if (role == Qt::DecorationRole) {
        return folderIcon();
    }
    return {};
}

FolderContentModel::FolderContentModel(QObject* parent) : QAbstractTableModel(parent) {}

void FolderContentModel::setTree(std::shared_ptr<const FileTree> tree) {
    beginResetModel();
    m_tree = std::move(tree);
    // The shown folder is dropped because its id belongs to the old tree; the table stays empty
    // until showFolder is called.
    m_folder.reset();
    endResetModel();
}

// Passing nullopt empties the table.
void FolderContentModel::showFolder(std::optional<FolderId> folder) {
    beginResetModel();
    m_folder = folder;
    endResetModel();
}

void FolderContentModel::setColumnTitles(const QStringList& titles) {
    m_titles = titles;
    // Asks header views to redraw every section; columnCount({}) is 3, so sections 0 to 2 are
    // redrawn.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount({}) - 1);
}

// Rows below the sub-folder count are folders; file rows and out-of-range rows give nothing.
std::optional<FolderId> FolderContentModel::folderOfRow(int row) const {
    if (!m_tree || !m_folder || row < 0) {
        return std::nullopt;
    }
    const auto kids = m_tree->children(*m_folder);
    if (static_cast<std::size_t>(row) < kids.size()) {
        return kids[static_cast<std::size_t>(row)];
    }
    return std::nullopt;
}

int FolderContentModel::rowCount(const QModelIndex& parent) const {
    if (!m_tree || !m_folder || parent.isValid()) {
        return 0;
    }
    // Sub-folders come first, then files: 2 sub-folders and 3 files make 5 rows, where rows 0–1
    // are folders and rows 2–4 are files.
    return static_cast<int>(m_tree->children(*m_folder).size() + m_tree->files(*m_folder).size());
}

int FolderContentModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant FolderContentModel::data(const QModelIndex& index, int role) const {
    if (!m_tree || !m_folder || !index.isValid()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    const auto kids = m_tree->children(*m_folder);
    if (row < kids.size()) {
        if (role == Qt::DisplayRole && index.column() == 0) {
            return qs(m_tree->folderName(kids[row]));
        }
        if (role == Qt::DecorationRole && index.column() == 0) {
            return folderIcon();
        }
        return {};
    }
    // File rows follow the sub-folders, so with 2 sub-folders, row 4 reads file index 2.
    const FileEntry& file = m_tree->files(*m_folder)[row - kids.size()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                return qs(m_tree->fileName(file));
            case 1:
                // Column 1 shows the size formatted by kilobytesText, and every other column shows
                // the file's date.
                return QString::fromStdString(kilobytesText(file.size));
            default:
                return qs(m_tree->fileDate(file));
        }
    }
    if (role == Qt::DecorationRole && index.column() == 0) {
        return fileIcon();
    }
    if (role == Qt::TextAlignmentRole && index.column() == 1) {
        // Sizes are right-aligned so that their digits line up.
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant FolderContentModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only titles given to setColumnTitles are shown; other sections and vertical headers fall
    // back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_titles.size()) {
        return m_titles[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace lodestack::catalogue
