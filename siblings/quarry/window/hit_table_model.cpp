/*
 * Serves search hits to a Qt view as six columns, holding its own list of hits and the header
 * titles. Display text and the sort role differ only in the size column: the display is
 * digit-grouped text, while sorting gets the raw byte count. Sizes are right-aligned, and every
 * cell's tooltip repeats its display text.
 */
#include "siblings/quarry/window/hit_table_model.h"

#include "app/core/language/numbers.h"

namespace lodestack::quarry {

HitTableModel::HitTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void HitTableModel::setHits(std::vector<SearchHit> hits) {
    // A full reset, because the whole list is replaced. Views and the sort proxy drop any index
    // that points into the old list.
    beginResetModel();
    m_hits = std::move(hits);
    endResetModel();
}

void HitTableModel::setColumnTitles(const QStringList& titles) {
    m_titles = titles;
    // Tells views that all six header sections may have new text.
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

int HitTableModel::rowCount(const QModelIndex& parent) const {
    // A flat table, so only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(m_hits.size());
}

int HitTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant HitTableModel::data(const QModelIndex& index, int role) const {
    if (role == Qt::ToolTipRole) {
        // Handled before the validity check; the recursive call returns an empty value for an
        // invalid index.
        return data(index, Qt::DisplayRole);  // the whole text of a narrow column
    }
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != kSortRole && role != Qt::TextAlignmentRole)) {
        return {};
    }
    const SearchHit& found = hit(index.row());
    if (role == Qt::TextAlignmentRole) {
        return index.column() == 4 ? QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter)
                                   : QVariant();
    }
    switch (index.column()) {
        case 0:
            return QString::fromStdString(found.jobName);
        case 1:
            return QString::fromStdString(found.discTitle);
        case 2:
            return QString::fromStdString(found.folder);
        case 3:
            return QString::fromStdString(found.name);
        case 4:
            if (role == kSortRole) {
                // For example, 5,000,000,000 is returned as a number, so the proxy compares it
                // numerically rather than as text.
                return static_cast<qulonglong>(found.size);
            }
            return QString::fromStdString(
                corvath::groupDigits(static_cast<std::int64_t>(found.size)));
        // Column 5, the date, and any column past the six.
        default:
            return QString::fromStdString(found.date);
    }
}

QVariant HitTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A section with no title in the list falls back to Qt's default header.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_titles.size()) {
        return m_titles[section];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

}  // namespace lodestack::quarry
