#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Session icons of the list, by image number.
enum SessionIcon {
    IconMultipleLogins = 0,
    IconDigitalCustomer = 1,
    IconExcessiveUser = 2,
    IconOrdinary = 3,
    IconCombinedLogins = 4
};

// Marks a row can carry from outside the session table, as bits.
enum RowMark {
    MarkUnaccounted = 1, // the session has no open accounting record
    MarkFlapping = 2     // its user keeps reconnecting
};

// One row of the session list as the operator sees it: a cell per column, in column order,
// its icon and its marks (RowMark bits, set by the rebuild from the view's CRowMarks).
struct CListRow {
    QStringList cells;
    int icon = IconOrdinary;
    int marks = 0;
};

// The session list of a window as data: the header texts in column order and the rows in
// list order. A column is known by its exact header text. The desktop window only shows it;
// exports, printing and hang-up read it.
class CSessionList {
public:
    QStringList headers;
    QList<CListRow> rows;
    // What the run that filled the list said about tables it could not read whole; exports
    // carry these lines.
    QStringList notes;

    // Number of catalogue positions a rebuild walks: 12, one more while "Alias" is shown.
    int columnCount = 12;

    // The header's sort mark: the marked column (-1: none) and its direction.
    int sortMarkColumn = -1;
    bool sortMarkDescending = false;
    // Click sorting: the last clicked column (-1: none yet) and whether it sorted ascending.
    int lastClickedColumn = -1;
    bool lastClickAscending = true;

    // Whether any row carries a mark: exports show a "Marks" column only then.
    bool hasMarks() const {
        for (const CListRow& r : rows)
            if (r.marks)
                return true;
        return false;
    }
    // A row's marks as words: "unaccounted", "flapping", both with a blank between, or empty.
    static QString MarkText(int marks);

    // Index of the column with this exact header text, or -1.
    int column(const QString& header) const { return int(headers.indexOf(header)); }
    int rowCount() const { return int(rows.size()); }
    // A row's cell under the given column, or empty text when the row is short.
    QString cell(int row, int column) const {
        const QStringList& c = rows.at(row).cells;
        return column >= 0 && column < c.size() ? c.at(column) : QString();
    }

    // Builds the columns from the settings: the first twelve names of "ColOrder" (its default
    // order when empty), each only when its visibility key in "Columns" reads 1. Rows are
    // dropped. A name that is no known header still makes a column; it stays empty.
    void InitColumns();
    // Adds "Alias" as the last column, or removes the last column.
    void MultiInitColumns(bool add);
    // The visibility key of a header text: "Session #", "IP Address", "Packets In" and
    // "Packets Out" have keys of their own, every other name is its own key.
    static QString VisibilityKey(const QString& header);

    // Sorts by a column after a rebuild and marks it; the click state stays as it is.
    void AutoSort(int column, bool ascending);
    // A click on a column header: ascending on the first click on a column, then the
    // opposite of the last click on it. Sorts and marks the column.
    void OnColumnclick(int column);
    // Makes a column the marked one; returns the column marked before.
    int SetSortImage(int column, bool descending);
};
