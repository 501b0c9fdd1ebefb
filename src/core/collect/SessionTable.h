#pragma once

#include "SessionRow.h"

#include <QList>
#include <QStringList>

// One row per user session, as sixteen parallel columns indexed by row. Fifteen hold display
// text; m_cuaElapsedHours holds whole hours on line. The row count is the size of
// m_csaUsername. The document holds the table of the last collection; the collection
// worker fills a private copy of its own for the unit being read.
class CSessionTable {
public:
    QStringList m_csaUsername;
    QStringList m_csaElapsed;
    QStringList m_csaIdle;
    QStringList m_csaXmit;
    QStringList m_csaRecv;
    QStringList m_csaInOctets;
    QStringList m_csaOutOctets;
    QStringList m_csaMTU;
    QStringList m_csaModem;
    QStringList m_csaIpAddress;
    QStringList m_csaHostName;
    QStringList m_csaSession;
    QStringList m_csaService;
    QStringList m_csaAlias;
    QStringList m_csaCallRef;
    QList<quint32> m_cuaElapsedHours;

    static constexpr int kTextColumns = 15;
    static constexpr int kColumns = 16;

    // Member names in table order (m_csaUsername ... m_csaCallRef, then m_cuaElapsedHours).
    static const QStringList& memberNames();
    // The text column of position i in table order (0..14); position 15 is the hours.
    QStringList& textColumn(int i);
    const QStringList& textColumn(int i) const;

    int rowCount() const { return int(m_csaUsername.size()); }

    // Sets every column to size 0 and releases the memory.
    void clearAll();
    // Releases spare capacity; contents stay.
    void freeSpare();
    // Gives every column that a collector left short a cell for each of its rows: empty text,
    // 0 hours. Done at the end of each unit, it keeps saved files and the rows of later units
    // of a group aligned with their user names.
    void fillUnsetCells();
    // Appends one row record, a cell in every column.
    void appendRow(const CSessionRow& row);
    // Moves a unit's rows in: each column whose source is not empty replaces (single unit)
    // or is appended to (group) its column here. An empty source column leaves its column.
    void takeUnit(const CSessionTable& unit, bool append);
};
