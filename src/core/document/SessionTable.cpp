/*
 * Carries out the operations that span all sixteen parallel columns of the session table, where
 * one row is the same index in each column. Text columns are reached by position through
 * textColumn(), so clearing, squeezing, padding and merging are loops, with the hours column
 * handled separately because it is a plain list of numbers. A merge may leave columns of unequal
 * length, and fillUnsetCells() evens them out before the next rows go in.
 */
#include "document/SessionTable.h"

namespace {
template <typename F> void forEachText(CSessionTable& t, F f) {
    for (int i = 0; i < CSessionTable::kTextColumns; ++i)
        f(t.textColumn(i));
}
} // namespace

const QStringList& CSessionTable::memberNames() {
    static const QStringList names = {
        "m_csaUsername", "m_csaElapsed",   "m_csaIdle",      "m_csaXmit",
        "m_csaRecv",     "m_csaInOctets",  "m_csaOutOctets", "m_csaMTU",
        "m_csaModem",    "m_csaIpAddress", "m_csaSession",   "m_csaService",
        "m_csaAlias",    "m_csaHostName",  "m_csaCallRef",   "m_cuaElapsedHours"};
    return names;
}

CTextColumn& CSessionTable::textColumn(int i) {
    // The order must match memberNames(), since position i stands for the same column in both. It
    // is not the order of declaration: the host name is at 13, after the alias.
    CTextColumn* cols[kTextColumns] = {
        &m_csaUsername, &m_csaElapsed,   &m_csaIdle,  &m_csaXmit,     &m_csaRecv,
        &m_csaInOctets, &m_csaOutOctets, &m_csaMTU,   &m_csaModem,    &m_csaIpAddress,
        &m_csaSession,  &m_csaService,   &m_csaAlias, &m_csaHostName, &m_csaCallRef};
    return *cols[i];
}

const CTextColumn& CSessionTable::textColumn(int i) const {
    // Casting const away is harmless here, as the other overload only picks an address and changes
    // nothing.
    return const_cast<CSessionTable*>(this)->textColumn(i);
}

void CSessionTable::clearAll() {
    forEachText(*this, [](CTextColumn& c) { c.clear(); });
    m_cuaElapsedHours.clear();
    freeSpare();
}

void CSessionTable::freeSpare() {
    forEachText(*this, [](CTextColumn& c) { c.squeeze(); });
    m_cuaElapsedHours.squeeze();
}

// The user name column sets the length, and columns only grow here: one longer than it is left as
// it is.
void CSessionTable::fillUnsetCells() {
    const int rows = rowCount();
    forEachText(*this, [rows](CTextColumn& c) {
        if (c.size() < rows)
            c.resize(rows);
    });
    while (m_cuaElapsedHours.size() < rows)
        m_cuaElapsedHours.append(0);
}

void CSessionTable::takeUnit(const CSessionTable& unit, bool append) {
    for (int i = 0; i < kTextColumns; ++i) {
        const CTextColumn& src = unit.textColumn(i);
        if (src.isEmpty())
            continue;
        // When appending, a skipped column falls behind. With 3 rows here and a unit of 2 rows
        // without idle texts, the user names reach 5 and the idle column stays at 3, so
        // fillUnsetCells() has to run before another unit is appended.
        if (append)
            textColumn(i) += src;
        else
            textColumn(i) = src;
    }
    if (!unit.m_cuaElapsedHours.isEmpty()) {
        if (append)
            m_cuaElapsedHours += unit.m_cuaElapsedHours;
        else
            m_cuaElapsedHours = unit.m_cuaElapsedHours;
    }
}

void CSessionTable::appendRow(const CSessionRow& r) {
    // Columns a unit left short are filled first, so the row lands on its own index.
    fillUnsetCells();
    m_csaUsername.append(r.username);
    m_csaElapsed.append(r.elapsed);
    m_csaIdle.append(r.idle);
    m_csaXmit.append(r.xmit);
    m_csaRecv.append(r.recv);
    m_csaInOctets.append(r.inOctets);
    m_csaOutOctets.append(r.outOctets);
    m_csaMTU.append(r.mtu);
    m_csaModem.append(r.modem);
    m_csaIpAddress.append(r.ipAddress);
    m_csaHostName.append(r.hostName);
    m_csaSession.append(r.session);
    m_csaService.append(r.service);
    m_csaAlias.append(r.alias);
    m_csaCallRef.append(r.callRef);
    m_cuaElapsedHours.append(r.elapsedHours);
}

CSessionRow CSessionRowView::toRow() const {
    CSessionRow r;
    r.username = username();
    r.elapsed = elapsed();
    r.idle = idle();
    r.xmit = xmit();
    r.recv = recv();
    r.inOctets = inOctets();
    r.outOctets = outOctets();
    r.mtu = mtu();
    r.modem = modem();
    r.ipAddress = ipAddress();
    r.hostName = hostName();
    r.session = session();
    r.service = service();
    r.alias = alias();
    r.callRef = callRef();
    r.elapsedHours = elapsedHours();
    return r;
}
