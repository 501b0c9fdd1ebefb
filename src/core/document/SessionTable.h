#pragma once

#include "document/SessionRow.h"
#include "document/TextColumn.h"

#include <QList>

class CSessionTable;

// One row of a session table, read in place: each cell is taken from its packed column when
// asked for, so reading a few cells of a row costs only those cells. A cell the row's column
// does not reach reads as empty text (0 hours). The view is valid while the table is
// unchanged in size.
class CSessionRowView {
public:
    CSessionRowView(const CSessionTable& table, int row) : m_table(&table), m_row(row) {}

    int index() const { return m_row; }
    QString username() const;
    QString elapsed() const;
    QString idle() const;
    QString xmit() const;
    QString recv() const;
    QString inOctets() const;
    QString outOctets() const;
    QString mtu() const;
    QString modem() const;
    QString ipAddress() const;
    QString hostName() const;
    QString session() const;
    QString service() const;
    QString alias() const;
    QString callRef() const;
    quint32 elapsedHours() const;
    // Every cell as a record of its own.
    CSessionRow toRow() const;

private:
    const CSessionTable* m_table;
    int m_row;
};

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
    // Row i's cells, read in place (0 <= i < rowCount() for a row that holds any).
    CSessionRowView row(int i) const { return CSessionRowView(*this, i); }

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

inline QString CSessionRowView::username() const {
    return m_table->m_csaUsername.value(m_row);
}
inline QString CSessionRowView::elapsed() const {
    return m_table->m_csaElapsed.value(m_row);
}
inline QString CSessionRowView::idle() const {
    return m_table->m_csaIdle.value(m_row);
}
inline QString CSessionRowView::xmit() const {
    return m_table->m_csaXmit.value(m_row);
}
inline QString CSessionRowView::recv() const {
    return m_table->m_csaRecv.value(m_row);
}
inline QString CSessionRowView::inOctets() const {
    return m_table->m_csaInOctets.value(m_row);
}
inline QString CSessionRowView::outOctets() const {
    return m_table->m_csaOutOctets.value(m_row);
}
inline QString CSessionRowView::mtu() const {
    return m_table->m_csaMTU.value(m_row);
}
inline QString CSessionRowView::modem() const {
    return m_table->m_csaModem.value(m_row);
}
inline QString CSessionRowView::ipAddress() const {
    return m_table->m_csaIpAddress.value(m_row);
}
inline QString CSessionRowView::hostName() const {
    return m_table->m_csaHostName.value(m_row);
}
inline QString CSessionRowView::session() const {
    return m_table->m_csaSession.value(m_row);
}
inline QString CSessionRowView::service() const {
    return m_table->m_csaService.value(m_row);
}
inline QString CSessionRowView::alias() const {
    return m_table->m_csaAlias.value(m_row);
}
inline QString CSessionRowView::callRef() const {
    return m_table->m_csaCallRef.value(m_row);
}
inline quint32 CSessionRowView::elapsedHours() const {
    return m_table->m_cuaElapsedHours.value(m_row, 0);
}
