#include "session/SessionModel.h"

#include "session/SessionIcons.h"

#include <QHash>
#include <QSet>

#include <utility>
#include <vector>

CSessionModel::CSessionModel(CSessionList* list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list) {
    m_headers = m_list->headers;
    m_rows = m_list->rows;
    m_keys = keysOf(m_headers, m_rows);
}

void CSessionModel::endRebuild() {
    m_grown.clear();
    takeOver(keysOf(m_list->headers, m_list->rows));
    endResetModel();
}

void CSessionModel::takeOver(QStringList keys) {
    m_refilled = true;
    m_headers = m_list->headers;
    m_rows = m_list->rows;
    m_keys = std::move(keys);
}

QStringList CSessionModel::keysOf(const QStringList& headers, const QList<CListRow>& rows) {
    const int alias = int(headers.indexOf(QStringLiteral("Alias")));
    const int user = int(headers.indexOf(QStringLiteral("Username")));
    const int session = int(headers.indexOf(QStringLiteral("Session #")));
    const QChar separator(0x1f);
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    seen.reserve(rows.size());
    for (const CListRow& row : rows) {
        const auto at = [&](int c) -> QStringView {
            return c >= 0 && c < row.cells.size() ? QStringView(row.cells.at(c)) : QStringView();
        };
        const QStringView a = at(alias), u = at(user), s = at(session);
        QString key;
        key.reserve(a.size() + u.size() + s.size() + 6);
        key.append(a).append(separator).append(u).append(separator).append(s);
        // Two rows that look alike (columns hidden, no session numbers) stay two rows.
        const int n = seen[key]++;
        key.append(separator).append(QString::number(n));
        keys << std::move(key);
    }
    return keys;
}

bool CSessionModel::grew(const CListRow& before, const CListRow& now) {
    for (qsizetype c = 0; c < now.cells.size(); ++c)
        if (now.cells.at(c).size() > (c < before.cells.size() ? before.cells.at(c).size() : 0))
            return true;
    return false;
}

QString CSessionModel::rowKey(int row) const {
    return row >= 0 && row < m_keys.size() ? m_keys.at(row) : QString();
}

void CSessionModel::sync() {
    m_grown.clear();
    if (m_list->headers != m_headers) {
        beginResetModel();
        takeOver(keysOf(m_list->headers, m_list->rows));
        endResetModel();
        return;
    }
    const QList<CListRow> next = m_list->rows;
    QStringList nextKeys = keysOf(m_headers, next);
    m_refilled = m_rows.isEmpty() && !next.isEmpty();
    if (nextKeys == m_keys) {
        changeInPlace(next, std::move(nextKeys));
        return;
    }

    // Where each row of the new list stood before; what came, went and changed its order.
    QHash<QString, int> before;
    before.reserve(m_keys.size());
    for (int r = 0; r < m_keys.size(); ++r)
        before.insert(m_keys.at(r), r);
    std::vector<char> stays(size_t(m_rows.size()), 0);
    int inserted = 0, moved = 0, highest = -1;
    for (int i = 0; i < next.size(); ++i) {
        const int j = before.value(nextKeys.at(i), -1);
        if (j < 0) {
            ++inserted;
            m_grown << i;
            continue;
        }
        stays[size_t(j)] = 1;
        // A row that comes before one that stood below it: at most one move each.
        if (j < highest)
            ++moved;
        else
            highest = j;
        if (grew(m_rows.at(j), next.at(i)))
            m_grown << i;
    }
    int removals = 0;
    for (size_t r = 0; r < stays.size(); ++r)
        if (!stays[r] && (r == 0 || stays[r - 1]))
            ++removals;
    const int changes = removals + inserted + moved;

    if (changes > kResetAbove) {
        beginResetModel();
        m_rows = next;
        m_keys = std::move(nextKeys);
        endResetModel();
        return;
    }
    if (changes > 0)
        followInPlace(nextKeys);
    else
        changeInPlace(next, std::move(nextKeys));
}

void CSessionModel::changeInPlace(const QList<CListRow>& next, QStringList nextKeys) {
    // The same rows in the same order: only the rows that changed are told, a run of them
    // at a time.
    m_grown.clear();
    const QList<CListRow> was = std::exchange(m_rows, next);
    m_keys = std::move(nextKeys);
    const int lastColumn = int(m_headers.size()) - 1;
    const auto differs = [&](int r) {
        const CListRow& a = was.at(r);
        const CListRow& b = m_rows.at(r);
        if (a.cells == b.cells && a.icon == b.icon)
            return false;
        if (grew(a, b))
            m_grown << r;
        return true;
    };
    for (int i = 0; i < m_rows.size();) {
        if (!differs(i)) {
            ++i;
            continue;
        }
        int last = i;
        while (last + 1 < m_rows.size() && differs(last + 1))
            ++last;
        if (lastColumn >= 0)
            Q_EMIT dataChanged(index(i, 0), index(last, lastColumn));
        i = last + 1;
    }
}

void CSessionModel::followInPlace(const QStringList& nextKeys) {
    const QList<CListRow>& next = m_list->rows;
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
    // its cells brought up to date. Places above the one at hand no longer move, so changed
    // rows are told a run at a time.
    const int lastColumn = int(m_headers.size()) - 1;
    int changedFirst = -1, changedLast = -1;
    const auto tellChanged = [&] {
        if (changedFirst >= 0 && lastColumn >= 0)
            Q_EMIT dataChanged(index(changedFirst, 0), index(changedLast, lastColumn));
        changedFirst = changedLast = -1;
    };
    for (int i = 0; i < next.size(); ++i) {
        const QString& key = nextKeys.at(i);
        if (i < m_keys.size() && m_keys.at(i) == key) {
            // in place
        } else if (const int j = int(m_keys.indexOf(key, i)); j > i) {
            tellChanged();
            beginMoveRows({}, j, j, {}, i);
            m_rows.move(j, i);
            m_keys.move(j, i);
            endMoveRows();
        } else {
            tellChanged();
            beginInsertRows({}, i, i);
            m_rows.insert(i, next.at(i));
            m_keys.insert(i, key);
            endInsertRows();
            continue;
        }
        if (m_rows.at(i).cells != next.at(i).cells || m_rows.at(i).icon != next.at(i).icon) {
            m_rows[i] = next.at(i);
            if (changedFirst >= 0 && changedLast != i - 1)
                tellChanged();
            if (changedFirst < 0)
                changedFirst = i;
            changedLast = i;
        }
    }
    tellChanged();
    // The rows are the list's now: share them rather than keep a copy.
    m_rows = next;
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
