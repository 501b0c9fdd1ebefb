#pragma once

#include "view/SessionList.h"

#include <QAbstractTableModel>

#include <vector>

// The session list of a window as a table model: the list's columns and rows as they were
// last taken over, the row's icon in the first column and the cell text (cut short) as its
// tooltip. The model keeps its own copy of the rows so that it can follow a rebuilt list in
// place: rows that are still there are changed, moved, and the others removed or inserted,
// so that selections, the current row and the scroll position survive a refresh. When much
// of the list came or went, one reset costs the filter and the view less than thousands of
// single-row changes; the view puts its place back by row key after either.
class CSessionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CSessionModel(CSessionList* list, QObject* parent = nullptr);

    // The list is about to change wholesale, and has changed (columns, a file opened).
    void beginRebuild() { beginResetModel(); }
    void endRebuild();
    // Follows the list as it stands now, in place when its columns are the same.
    void sync();

    // Whether the last change took over a new set of columns or filled an empty list: the
    // columns then want sizing afresh rather than only widening.
    bool refilled() const { return m_refilled; }
    // A row (by its place now) that came in, or had cells grow longer, with the last sync:
    // the only ones that can need a column wider than it is. Bit c of the columns is set
    // when cell c grew (every bit for a row that came in; the last bit stands for the rest).
    struct Grown {
        int row;
        quint32 columns;
    };
    const QList<Grown>& grownRows() const { return m_grown; }

    // The marks a row carries from outside the table (RowMark bits: no open accounting record,
    // a user who keeps reconnecting): the row shows a badge on its icon, a tint and a tool
    // tip that says why.
    int marksOf(int row) const;

    // A session's identity in the list: its unit, user and session number (the cells under
    // "Alias", "Username" and "Session #" that are shown).
    QString rowKey(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Tooltips show at most this many characters of a cell.
    static constexpr int kTipLength = 79;
    // More row removals, insertions and moves than this in one sync make it a reset.
    static constexpr int kResetAbove = 100;

private:
    static QStringList keysOf(const QStringList& headers, const QList<CListRow>& rows);
    bool sameKeyCells(const QList<CListRow>& a, const QList<CListRow>& b) const;
    static quint32 grew(const CListRow& before, const CListRow& now);
    void takeOver(QStringList keys);
    // stays: whether each row of the model is still in the list.
    void followInPlace(const QStringList& nextKeys, const std::vector<char>& stays);
    void changeInPlace(const QList<CListRow>& next, QStringList nextKeys);
    QString cell(int row, int column) const;

    CSessionList* m_list;
    QStringList m_headers;
    QList<CListRow> m_rows;
    QStringList m_keys; // rowKey of every row, made unique by the count of equal ones before it
    bool m_refilled = true;
    QList<Grown> m_grown;
};
