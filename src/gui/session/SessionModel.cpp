#include "session/SessionModel.h"

#include "session/SessionIcons.h"

#include <QHash>

CSessionModel::CSessionModel(CSessionList* list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {
    m_headers = m_list->headers;
    m_rows = m_list->rows;
    m_keys = keysOf(m_headers, m_rows);
}

void CSessionModel::endRebuild() {
    m_headers = m_list->headers;
    m_rows = m_list->rows;
    m_keys = keysOf(m_headers, m_rows);
    endResetModel();
}

QStringList CSessionModel::keysOf(const QStringList& headers, const QList<CListRow>& rows) {
    const int alias = int(headers.indexOf(QStringLiteral("Alias")));
    const int user = int(headers.indexOf(QStringLiteral("Username")));
    const int session = int(headers.indexOf(QStringLiteral("Session #")));
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (const CListRow& row : rows) {
        const auto at = [&](int c) { return c >= 0 ? row.cells.value(c) : QString(); };
        QString key = at(alias) + QChar(0x1f) + at(user) + QChar(0x1f) + at(session);
        // Two rows that look alike (columns hidden, no session numbers) stay two rows.
        const int n = seen[key]++;
        keys << key + QChar(0x1f) + QString::number(n);
    }
    return keys;
}

QString CSessionModel::rowKey(int row) const {
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : QString();
}

void CSessionModel::sync() {
    if (m_list->headers != m_headers) {
        beginResetModel();
        endRebuild();
        return;
    }
    const QList<CListRow>& next = m_list->rows;
    const QStringList nextKeys = keysOf(m_list->headers, next);
    const QSet<QString> wanted(nextKeys.cbegin(), nextKeys.cend());
    // Rows that went, from the last one up so the places above stay valid.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (wanted.contains(m_keys.at(r)))
            continue;
        int first = r;
        while (first > 0 && !wanted.contains(m_keys.at(first - 1)))
            --first;
        beginRemoveRows({}, first, r);
        m_rows.remove(first, r - first + 1);
        m_keys.remove(first, r - first + 1);
        endRemoveRows();
        r = first;
    }
    // Then place by place: the row that belongs there is moved up to it or inserted, and
    // its cells brought up to date.
    const int lastColumn = int(m_headers.size()) - 1;
    for (int i = 0; i < next.size(); ++i) {
        const QString& key = nextKeys.at(i);
        if (i < m_keys.size() && m_keys.at(i) == key) {
            // in place
        } else if (const int j = int(m_keys.indexOf(key, i)); j > i) {
            beginMoveRows({}, j, j, {}, i);
            m_rows.move(j, i);
            m_keys.move(j, i);
            endMoveRows();
        } else {
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            m_keys.insert(i, key);
            endInsertRows();
            continue;
        }
        if (m_rows.at(i).cells != next.at(i).cells || m_rows.at(i).icon != next.at(i).icon) {
            m_rows[i] = next.at(i);
            if (lastColumn >= 0)
                Q_EMIT dataChanged(index(i, 0), index(i, lastColumn));
        }
    }
}

QString CSessionModel::cell(int row, int column) const {
    const QStringList& c = m_rows.at(row).cells;
    return column >= 0 && column < c.size() ? c.at(column) : QString();
}

int CSessionModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CSessionModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant CSessionModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return cell(index.row(), index.column());
    case Qt::ToolTipRole: {
        const QString text = cell(index.row(), index.column());
        return text.isEmpty() ? QVariant() : QVariant(text.left(kTipLength));
    }
    case Qt::DecorationRole:
        if (index.column() == 0)
            return CSessionIcons::icon(m_rows.at(index.row()).icon);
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
    return section >= 0 && section < m_headers.size() ? m_headers.at(section) : QVariant();
}
