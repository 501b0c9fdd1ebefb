#pragma once

#include "view/SessionList.h"

#include <QList>
#include <QRegularExpression>
#include <QString>

class CSessionTable;

// One --match COLUMN=REGEX of the command line: the column by its header text, and the
// regular expression a cell of that column must contain a match of.
struct CColumnMatch {
    QString header;
    QRegularExpression pattern;

    // Reads "COLUMN=REGEX"; COLUMN is a header text or its "Columns" key, without regard to
    // case. False with the reason (naming the valid columns for an unknown one) in error.
    static bool Parse(const QString& argument, CColumnMatch* match, QString* error);
    // The names --match takes: the header texts, then the keys that differ from them.
    static QStringList ValidNames();

    // Whether every match finds its pattern in the row's cell of its column; a column the
    // list does not have matches nothing.
    static bool RowMatches(const CSessionList& list, int row, const QList<CColumnMatch>& matches);
    // Keeps only the rows of the list that match them all; returns how many are left.
    static int KeepMatching(CSessionList& list, const QList<CColumnMatch>& matches);
    // The same for the session table as read (its columns by the header texts that show them;
    // the user name, address and the other shown columns); returns the rows left.
    static int KeepMatching(CSessionTable& table, const QList<CColumnMatch>& matches);
};
