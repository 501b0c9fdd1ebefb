/*
 * Splits the typed text once, in setText, into an optional column and the text to look for;
 * accepts then tests each row against that result. The column is kept as its catalogue header
 * text, which is what the list is searched by.
 */
#include "view/RowFilter.h"

const QStringList& CRowFilter::CatalogueHeaders() {
    static const QStringList headers = {"Username",   "Elapsed",     "Idle", "Xmit",  "Recv",
                                        "Packets In", "Packets Out", "MTU",  "Modem", "IP Address",
                                        "Session #",  "Service",     "Alias"};
    return headers;
}

QString CRowFilter::ColumnByName(const QString& name) {
    const QString wanted = name.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const QString& header : CatalogueHeaders()) {
        if (wanted.compare(header, Qt::CaseInsensitive) == 0 ||
            wanted.compare(CSessionList::VisibilityKey(header), Qt::CaseInsensitive) == 0)
            return header;
    }
    return {};
}

void CRowFilter::setText(const QString& text) {
    m_text = text;
    m_column.clear();
    m_needle = text;
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    // "IpAddress:10.1." gives the column "IP Address" and the needle "10.1."; in "00:12" the part
    // "00" is no column, so the whole text stays the needle. A colon in first place names nothing.
    if (colon > 0) {
        const QString column = ColumnByName(text.left(colon));
        if (!column.isEmpty()) {
            m_column = column;
            m_needle = text.mid(colon + 1);
        }
    }
}

bool CRowFilter::accepts(const CSessionList& list, int row) const {
    if (m_text.isEmpty())
        return true;
    if (row < 0 || row >= list.rowCount())
        return false;
    const QStringList& cells = list.rows.at(row).cells;
    if (!m_column.isEmpty()) {
        // A column the window does not show matches nothing.
        const int c = list.column(m_column);
        // An empty needle, as after "Alias:", is contained in every cell, so all rows that have
        // this cell pass.
        return c >= 0 && c < cells.size() && cells.at(c).contains(m_needle, Qt::CaseInsensitive);
    }
    for (const QString& cell : cells) {
        if (cell.contains(m_needle, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
