#pragma once
// The search results as a table: job, disc title, folder, name, size, date.
// Sorting is by the raw values (sizes as numbers).

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

#include "siblings/quarry/search/file_search.h"

namespace lodestack::quarry {

class HitTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 6;
    static constexpr int kSortRole = Qt::UserRole;

    explicit HitTableModel(QObject* parent = nullptr);

    void setHits(std::vector<SearchHit> hits);
    const SearchHit& hit(int row) const { return m_hits[static_cast<std::size_t>(row)]; }
    void setColumnTitles(const QStringList& titles);

    int rowCount(const QModelIndex& parent) const override;
    int columnCount(const QModelIndex& parent) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<SearchHit> m_hits;
    QStringList m_titles;
};

}  // namespace lodestack::quarry
