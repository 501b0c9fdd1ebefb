#pragma once

#include "document/SessionRow.h"
#include "document/TextColumn.h"

#include <QList>

// One row per user session, as sixteen parallel columns indexed by row. Fifteen hold display
// text, each packed into one buffer (CTextColumn); m_cuaElapsedHours holds whole hours on
// line. The row count is the size of m_csaUsername. The document holds the table of the last
// collection; the collection worker fills a private copy of its own for the unit being read.
class CSessionTable {
public:
    CTextColumn m_csaUsername;
    CTextColumn m_csaElapsed;
    CTextColumn m_csaIdle;
    CTextColumn m_csaXmit;
    CTextColumn m_csaRecv;
    CTextColumn m_csaInOctets;
    CTextColumn m_csaOutOctets;
    CTextColumn m_csaMTU;
    CTextColumn m_csaModem;
    CTextColumn m_csaIpAddress;
    CTextColumn m_csaHostName;
    CTextColumn m_csaSession;
    CTextColumn m_csaService;
    CTextColumn m_csaAlias;
    CTextColumn m_csaCallRef;
    QList<quint32> m_cuaElapsedHours;

    static constexpr int kTextColumns = 15;
    static constexpr int kColumns = 16;

    // Member names in table order (m_csaUsername ... m_csaCallRef, then m_cuaElapsedHours).
    static const QStringList& memberNames();
    // The text column of position i in table order (0..14); position 15 is the hours.
    CTextColumn& textColumn(int i);
    const CTextColumn& textColumn(int i) const;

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
