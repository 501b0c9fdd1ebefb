#pragma once

#include "view/RowFilter.h"

#include <QSortFilterProxyModel>

class CSessionList;

// Between the session list's model and the window: shows only the rows the window's filter
// lets through, in the list's own order. It never sorts: sorting, marks and folding stay the
// list's, and a row of the source model is always the same row of the list.
class CSessionFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    CSessionFilterModel(const CSessionList* list, QObject* parent = nullptr);

    void setFilterText(const QString& text);
    QString filterText() const { return m_filter.text(); }
    bool isFiltering() const { return m_filter.isActive(); }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    const CSessionList* m_list;
    CRowFilter m_filter;
};
