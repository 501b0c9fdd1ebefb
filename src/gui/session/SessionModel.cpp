#include "SessionModel.h"

#include "SessionIcons.h"

CSessionModel::CSessionModel(CSessionList* list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {}

int CSessionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_list->rowCount();
}

int CSessionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_list->headers.size());
}

QVariant CSessionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_list->rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_list->cell(index.row(), index.column());
    case Qt::ToolTipRole: {
        const QString text = m_list->cell(index.row(), index.column());
        return text.isEmpty() ? QVariant() : QVariant(text.left(kTipLength));
    }
    case Qt::DecorationRole:
        if (index.column() == 0)
            return CSessionIcons::icon(m_list->rows.at(index.row()).icon);
        return {};
    case Qt::TextAlignmentRole:
        // Columns are centred; the first one keeps its text beside the icon, on the left.
        return index.column() == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant CSessionModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section >= 0 && section < m_list->headers.size() ? m_list->headers.at(section)
                                                            : QVariant();
}
