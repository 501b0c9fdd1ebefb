#pragma once

#include <QList>
#include <QString>

class CSessionList;

// Sort item of a text column: the cell text and the row it came from.
struct CSortItem {
    QString text;
    int row = 0;
};

// Sort item of a number column: the cell read as an integer and the row it came from.
struct CSortItemInt {
    int key = 0;
    int row = 0;
};

// One sort of a list by one column. The items are made from the rows in list order when it
// is constructed; Sort reorders the list's rows. Equal keys keep their order.
class CSortClass {
public:
    CSortClass(CSessionList& list, int column, bool numeric);
    void Sort(bool ascending);

    // Whether a column sorts as numbers, by its header text with the end trimmed.
    static bool IsNumericHeader(const QString& header);
    // Sorts by a column of the kind its header says. A column beyond the last sorts by empty
    // keys, which leaves the order as it is.
    static void SortByColumn(CSessionList& list, int column, bool ascending);

    // Text: without regard to ASCII letter case, then byte order.
    static int CompareAsc(const CSortItem& a, const CSortItem& b);
    static int CompareDes(const CSortItem& a, const CSortItem& b);
    // Numbers.
    static int CompareAscI(const CSortItemInt& a, const CSortItemInt& b);
    static int CompareDesI(const CSortItemInt& a, const CSortItemInt& b);

private:
    CSessionList& m_list;
    bool m_numeric;
    QList<CSortItem> m_items;
    QList<CSortItemInt> m_intItems;
};
