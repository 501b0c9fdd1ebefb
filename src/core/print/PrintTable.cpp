/*
 * Flattens the session list into titles, alignments and rows of plain text.
 */
#include "print/PrintTable.h"

#include "view/SessionList.h"

CPrintTable CPrintTable::fromList(const CSessionList& list) {
    CPrintTable t;
    t.titles = list.headers;
    for (int c = 0; c < list.headers.size(); ++c)
        t.aligns << (c == 0 ? PrintAlign::Left : PrintAlign::Center);
    t.rows.reserve(list.rowCount());
    for (int r = 0; r < list.rowCount(); ++r) {
        QStringList cells;
        // The headers set the column count, so every row has as many cells as titles.
        for (int c = 0; c < list.headers.size(); ++c)
            cells << list.cell(r, c);
        t.rows << cells;
    }
    return t;
}
