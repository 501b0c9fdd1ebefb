#include "session/SessionModel.h"

#include "session/SessionIcons.h"

#include <QColor>
#include <QHash>

#include <algorithm>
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
    const int n = int(rows.size());
    QStringList keys;
    keys.reserve(n);
    std::vector<std::pair<size_t, int>> hashed;
    hashed.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        const QStringList& cells = rows.at(r).cells;
        const auto at = [&](int c) -> QStringView {
            return c >= 0 && c < cells.size() ? QStringView(cells.at(c)) : QStringView();
        };
        const QStringView a = at(alias), u = at(user), s = at(session);
        QString key;
        key.reserve(a.size() + u.size() + s.size() + 8);
        key.append(a).append(separator).append(u).append(separator).append(s).append(separator);
        hashed.emplace_back(qHash(key), r);
        keys << std::move(key);
    }
    // Two rows that look alike (columns hidden, no session numbers) stay two rows: each key
    // ends in the count of equal ones before it. Equal keys are found side by side in a sort
    // by hash, text and place.
    std::sort(hashed.begin(), hashed.end(), [&keys](const auto& x, const auto& y) {
        if (x.first != y.first)
            return x.first < y.first;
        if (const int c = keys.at(x.second).compare(keys.at(y.second)))
            return c < 0;
        return x.second < y.second;
    });
    for (size_t i = 0, count = 0; i < hashed.size(); ++i) {
        const bool same = i > 0 && hashed[i].first == hashed[i - 1].first &&
                          keys.at(hashed[i].second) == keys.at(hashed[i - 1].second);
        count = same ? count + 1 : 0;
        QString& key = keys[hashed[i].second];
        if (count < 10)
            key.append(QChar(char16_t(u'0' + count)));
        else
            key.append(QString::number(count));
    }
    return keys;
}

bool CSessionModel::sameKeyCells(const QList<CListRow>& a, const QList<CListRow>& b) const {
    if (a.size() != b.size())
        return false;
    const int key[3] = {int(m_headers.indexOf(QStringLiteral("Alias"))),
                        int(m_headers.indexOf(QStringLiteral("Username"))),
                        int(m_headers.indexOf(QStringLiteral("Session #")))};
    const auto at = [](const CListRow& row, int c) {
        return c >= 0 && c < row.cells.size() ? QStringView(row.cells.at(c)) : QStringView();
    };
    for (qsizetype r = 0; r < a.size(); ++r)
        for (int c : key)
            if (at(a.at(r), c) != at(b.at(r), c))
                return false;
    return true;
}

quint32 CSessionModel::grew(const CListRow& before, const CListRow& now) {
    quint32 columns = 0;
    for (qsizetype c = 0; c < now.cells.size(); ++c)
        if (now.cells.at(c).size() > (c < before.cells.size() ? before.cells.at(c).size() : 0))
            columns |= quint32(1) << std::min<qsizetype>(c, 31);
    return columns;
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
    m_refilled = m_rows.isEmpty() && !next.isEmpty();
    // The same sessions in the same order (a refresh that only moved the counters on) have
    // the keys they had: the key cells are compared in place instead of making keys anew.
    if (sameKeyCells(m_rows, next)) {
        changeInPlace(next, m_keys);
        return;
    }
    QStringList nextKeys = keysOf(m_headers, next);
    if (nextKeys == m_keys) {
        changeInPlace(next, std::move(nextKeys));
        return;
    }

    // Where each row of the new list stood before; what came, went and changed its order.
    // Keys are unique: the old places sorted by the keys' hashes find a key's old place.
    std::vector<std::pair<size_t, int>> before;
    before.reserve(size_t(m_keys.size()));
    for (int r = 0; r < m_keys.size(); ++r)
        before.emplace_back(qHash(m_keys.at(r)), r);
    std::sort(before.begin(), before.end());
    const auto placeBefore = [&](const QString& key) {
        const size_t h = qHash(key);
        auto it = std::lower_bound(before.cbegin(), before.cend(), std::pair<size_t, int>(h, -1));
        for (; it != before.cend() && it->first == h; ++it)
            if (m_keys.at(it->second) == key)
                return it->second;
        return -1;
    };
    std::vector<char> stays(size_t(m_rows.size()), 0);
    int inserted = 0, moved = 0, highest = -1;
    for (int i = 0; i < next.size(); ++i) {
        const int j = placeBefore(nextKeys.at(i));
        if (j < 0) {
            ++inserted;
            m_grown << Grown{i, ~quint32(0)};
            continue;
        }
        stays[size_t(j)] = 1;
        // A row that comes before one that stood below it: at most one move each.
        if (j < highest)
            ++moved;
        else
            highest = j;
        if (const quint32 columns = grew(m_rows.at(j), next.at(i)))
            m_grown << Grown{i, columns};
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
        followInPlace(nextKeys, stays);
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
        if (a.cells == b.cells && a.icon == b.icon && a.marks == b.marks)
            return false;
        if (const quint32 columns = grew(a, b))
            m_grown << Grown{r, columns};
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

void CSessionModel::followInPlace(const QStringList& nextKeys, const std::vector<char>& stays) {
    const QList<CListRow>& next = m_list->rows;
    // Rows that went, from the last one up so the places above stay valid.
    for (int r = int(m_rows.size()) - 1; r >= 0; --r) {
        if (stays[size_t(r)])
            continue;
        int first = r;
        while (first > 0 && !stays[size_t(first - 1)])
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
        if (m_rows.at(i).cells != next.at(i).cells || m_rows.at(i).icon != next.at(i).icon ||
            m_rows.at(i).marks != next.at(i).marks) {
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

int CSessionModel::marksOf(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).marks : 0;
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
        QString text = cell(index.row(), index.column()).left(kTipLength);
        // A marked row says why on every cell.
        if (const int marks = marksOf(index.row()))
            text = text.isEmpty() ? CSessionIcons::markText(marks)
                                  : text + QLatin1Char('\n') + CSessionIcons::markText(marks);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    case Qt::DecorationRole:
        if (index.column() == 0)
            return CSessionIcons::marked(m_rows.at(index.row()).icon, marksOf(index.row()));
        return {};
    case Qt::BackgroundRole: {
        const int marks = marksOf(index.row());
        if (marks & CSessionIcons::Unaccounted)
            return QColor(255, 226, 222);
        if (marks & CSessionIcons::Flapping)
            return QColor(255, 238, 210);
        return {};
    }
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
