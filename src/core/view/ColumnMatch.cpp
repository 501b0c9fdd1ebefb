/*
 * Parses a column filter given as text and cuts a session list or table down to the rows that
 * satisfy it. Parse checks the column name and the expression, and the two KeepMatching overloads
 * then apply the parsed filters in place. A row stays only if every filter finds its pattern in
 * it, so filters narrow each other. With no filters, both overloads leave the data untouched.
 */
#include "view/ColumnMatch.h"

#include "document/SessionTable.h"
#include "view/RowFilter.h"

QStringList CColumnMatch::ValidNames() {
    QStringList names = CRowFilter::CatalogueHeaders();
    for (const QString& header : CRowFilter::CatalogueHeaders()) {
        const QString key = CSessionList::VisibilityKey(header);
        if (key != header)
            names << key;
    }
    return names;
}

// The match is written only after both halves pass their checks, so a failed parse leaves it as it
// was.
bool CColumnMatch::Parse(const QString& argument, CColumnMatch* match, QString* error) {
    const qsizetype eq = argument.indexOf(QLatin1Char('='));
    // Rejects a missing sign (-1) and an empty column name (0).
    if (eq <= 0) {
        *error = QStringLiteral("--match takes COLUMN=REGEX, not '%1'").arg(argument);
        return false;
    }
    const QString name = argument.left(eq);
    const QString header = CRowFilter::ColumnByName(name);
    if (header.isEmpty()) {
        *error = QStringLiteral("--match: unknown column '%1' (valid: %2)")
                     .arg(name, ValidNames().join(QStringLiteral(", ")));
        return false;
    }
    // The split is at the first sign, so the expression may hold more: "X=a=b" gives the pattern
    // "a=b".
    QRegularExpression pattern(argument.mid(eq + 1));
    if (!pattern.isValid()) {
        *error = QStringLiteral("--match: bad regular expression '%1': %2")
                     .arg(pattern.pattern(), pattern.errorString());
        return false;
    }
    pattern.optimize();
    match->header = header;
    match->pattern = pattern;
    return true;
}

bool CColumnMatch::RowMatches(const CSessionList& list, int row,
                              const QList<CColumnMatch>& matches) {
    for (const CColumnMatch& m : matches) {
        const int c = list.column(m.header);
        if (c < 0 || !m.pattern.match(list.cell(row, c)).hasMatch())
            return false;
    }
    return true;
}

int CColumnMatch::KeepMatching(CSessionList& list, const QList<CColumnMatch>& matches) {
    if (matches.isEmpty())
        return list.rowCount();
    QList<CListRow> kept;
    for (int r = 0; r < list.rowCount(); ++r) {
        if (RowMatches(list, r, matches))
            kept.append(list.rows.at(r));
    }
    list.rows = kept;
    return list.rowCount();
}

int CColumnMatch::KeepMatching(CSessionTable& table, const QList<CColumnMatch>& matches) {
    if (matches.isEmpty())
        return table.rowCount();
    // The catalogue's thirteen columns are the table's first thirteen text columns, in order.
    QList<int> columns;
    // The position in the catalogue serves as the table's column number, so the header must be
    // spelled as it is there.
    for (const CColumnMatch& m : matches)
        columns << int(CRowFilter::CatalogueHeaders().indexOf(m.header));
    QList<int> keep;
    for (int r = 0; r < table.rowCount(); ++r) {
        bool all = true;
        for (qsizetype i = 0; i < matches.size() && all; ++i) {
            const CTextColumn& col = table.textColumn(columns.at(i));
            all = r < col.size() && matches.at(i).pattern.match(col.at(r)).hasMatch();
        }
        if (all)
            keep << r;
    }
    // Every text column is cut by the same row numbers, not just the matched ones, or cells of
    // different rows would line up.
    for (int c = 0; c < CSessionTable::kTextColumns; ++c) {
        CTextColumn& col = table.textColumn(c);
        CTextColumn kept;
        kept.reserve(keep.size());
        for (int r : keep) {
            // Columns may be shorter than the table. As the kept rows ascend, only tail cells are
            // skipped: rows 1, 4 and 6 of a five-cell column become cells 0 and 1.
            if (r < col.size())
                kept.appendFrom(col, r);
        }
        col = kept;
    }
    QList<quint32> hours;
    for (int r : keep) {
        if (r < table.m_cuaElapsedHours.size())
            hours << table.m_cuaElapsedHours.at(r);
    }
    table.m_cuaElapsedHours = hours;
    return table.rowCount();
}
