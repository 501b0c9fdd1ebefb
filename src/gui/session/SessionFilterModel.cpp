#include "session/SessionFilterModel.h"

#include "view/SessionList.h"

CSessionFilterModel::CSessionFilterModel(const CSessionList* list, QObject* parent)
    : QSortFilterProxyModel(parent), m_list(list) {
    // Rows keep the list's order: the proxy is never asked to sort.
    setDynamicSortFilter(true);
}

void CSessionFilterModel::setFilterText(const QString& text) {
    if (text == m_filter.text())
        return;
    // One reset rather than the row-by-row removals and insertions of a re-filter: on a list
    // of thousands, a keystroke that hides or brings back rows all over it would otherwise
    // have the view handle thousands of small changes. The proxy forgets its mapping on its
    // own reset and filters again when next asked.
    beginResetModel();
    m_filter.setText(text);
    endResetModel();
}

bool CSessionFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return !sourceParent.isValid() && m_filter.accepts(*m_list, sourceRow);
}
