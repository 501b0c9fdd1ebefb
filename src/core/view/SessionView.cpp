#include "view/SessionView.h"

#include "app/TextConvert.h"

#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "collect/HostLookup.h"
#include "document/QuorviaDoc.h"
#include "view/LoginAnalysis.h"

#include <algorithm>
#include <vector>

namespace {

// The columns the list knows: header text, table column shown and the document's switch
// (none for "Alias", which is always shown).
struct ColumnSource {
    const char* header;
    CTextColumn CSessionTable::*member;
    int CQuorviaDoc::*shown;
};

const ColumnSource kCatalogue[] = {
    {"Username", &CSessionTable::m_csaUsername, &CQuorviaDoc::m_bShowUsername},
    {"Elapsed", &CSessionTable::m_csaElapsed, &CQuorviaDoc::m_bShowElapsed},
    {"Idle", &CSessionTable::m_csaIdle, &CQuorviaDoc::m_bShowIdle},
    {"Xmit", &CSessionTable::m_csaXmit, &CQuorviaDoc::m_bShowXmit},
    {"Recv", &CSessionTable::m_csaRecv, &CQuorviaDoc::m_bShowRecv},
    {"Packets In", &CSessionTable::m_csaInOctets, &CQuorviaDoc::m_bShowInOctets},
    {"Packets Out", &CSessionTable::m_csaOutOctets, &CQuorviaDoc::m_bShowOutOctets},
    {"MTU", &CSessionTable::m_csaMTU, &CQuorviaDoc::m_bShowMTU},
    {"Modem", &CSessionTable::m_csaModem, &CQuorviaDoc::m_bShowModem},
    {"IP Address", &CSessionTable::m_csaIpAddress, &CQuorviaDoc::m_bShowIpAddress},
    {"Session #", &CSessionTable::m_csaSession, &CQuorviaDoc::m_bShowSession},
    {"Service", &CSessionTable::m_csaService, &CQuorviaDoc::m_bShowService},
    {"Alias", &CSessionTable::m_csaAlias, nullptr},
};

const ColumnSource* findColumn(const QString& header) {
    for (const ColumnSource& c : kCatalogue)
        if (header == QLatin1String(c.header))
            return &c;
    return nullptr;
}

// A row's entry of a table column, created or replaced in the table as "N/A" when missing or
// empty (unless an empty entry is to stay).
QString madeGood(CTextColumn& column, int row, bool keepEmpty = false) {
    while (column.size() <= row)
        column.append(QStringLiteral("N/A"));
    QString text = column.at(row);
    if (text.isEmpty() && !keepEmpty) {
        text = QStringLiteral("N/A");
        column.set(row, text);
    }
    return text;
}

} // namespace

CRebuildResult CSessionView::Rebuild(CQuorviaDoc& doc, const CListSettings& settings) {
    // The list is made afresh from the table every time. A single-unit run reports two
    // completions, and keeping the rows of the first would show every session twice.
    doc.m_bClearList = 0;
    list.rows.clear();
    if (doc.m_nInitColumns == 1)
        list.MultiInitColumns(true);
    else if (doc.m_nInitColumns == 2 && !list.headers.isEmpty() &&
             list.headers.last() == QLatin1String("Alias"))
        // Only the group view's column goes: a group run that never reported added none.
        list.MultiInitColumns(false);
    doc.m_nInitColumns = 0;

    // Cells go under their own header. A column whose header is no known one, or whose
    // switch in the document is off, stays empty; shifting the later cells one column to the
    // left instead would put them under the wrong headers.
    const int width = int(list.headers.size());
    const int walked = std::min(list.columnCount, width);
    std::vector<const ColumnSource*> sources;
    for (int p = 0; p < walked; ++p)
        sources.push_back(findColumn(list.headers.at(p)));

    const int n = doc.rowCount();
    list.rows.reserve(n);
    const bool withMarks = !marks.isEmpty();
    for (int r = 0; r < n; ++r) {
        madeGood(doc.m_csaModem, r);
        CListRow row;
        row.icon = CLoginAnalysis::RowIcon(doc, r, settings);
        row.cells.resize(width);
        for (int p = 0; p < walked; ++p) {
            const ColumnSource* source = sources[size_t(p)];
            if (!source)
                continue;
            const bool isUser = source->member == &CSessionTable::m_csaUsername;
            QString text = madeGood(doc.*(source->member), r, isUser);
            if (source->shown && doc.*(source->shown) != 1)
                continue;
            if (settings.resolveHosts && source->member == &CSessionTable::m_csaIpAddress)
                text = hostNameCell(doc, r, text);
            // What the list shows (the window, exports, printing) has a unit's control
            // characters escaped; the table keeps them as they came.
            row.cells[p] = VisibleText(text);
        }
        if (withMarks)
            row.marks = rowMarks(doc, r);
        list.rows.append(std::move(row));
    }
    // Each row went in at the top of the list.
    std::reverse(list.rows.begin(), list.rows.end());

    CRebuildResult result;
    result.rowCount = n;
    result.sizeColumns = n > 0;
    list.notes = doc.m_csaIncomplete;
    // A run that could not read every table says so where "Complete" would stand.
    result.windowStatus = (doc.m_csaIncomplete.isEmpty()
                               ? QStringLiteral("Complete")
                               : VisibleText(doc.m_csaIncomplete.join(QStringLiteral("; ")))) +
                          QStringLiteral(" - Total User Sessions: ") + QString::number(n);
    result.mainStatus =
        doc.m_strTitle + QStringLiteral(" - Total User Sessions: ") + QString::number(n);
    if (n > 0) {
        if (settings.autoSort)
            list.AutoSort(settings.columnSort - 1, settings.sortAscDesc != 0);
        CLoginAnalysis::FindDualLogins(list, settings);
    }
    return result;
}

int CSessionView::rowMarks(const CQuorviaDoc& doc, int row) const {
    const CSessionRowView r = doc.row(row);
    const QString user = r.username();
    int bits = 0;
    if (!marks.flappingUsers.isEmpty() && marks.flappingUsers.contains(VisibleText(user)))
        bits |= MarkFlapping;
    if (!marks.unaccounted.isEmpty()) {
        // A rebuild writes "N/A" where a unit gave no session number; the check saw none.
        QString session = r.session().trimmed();
        if (session == QLatin1String("N/A"))
            session.clear();
        if (marks.unaccounted.contains(CRowMarks::Key(r.alias(), session, user)))
            bits |= MarkUnaccounted;
    }
    return bits;
}

QString CSessionView::hostNameCell(CQuorviaDoc& doc, int row, const QString& address) {
    CTextColumn& names = doc.m_csaHostName;
    const QString stored = row < names.size() ? names.at(row) : QString();
    // A name found once is kept in the table, so later rebuilds need no look-up.
    if (!stored.isEmpty() || address == QLatin1String("000.000.000.000"))
        return stored;
    if (m_status)
        m_status(QStringLiteral("Resolving: [") + address + ']');
    const QString name = HostNameForAddress(address, m_lookup);
    while (names.size() <= row)
        names.append(QString());
    names.set(row, name);
    return name;
}

int CSessionView::ResolveAddress(CHostParams& hostParams,
                                 const std::function<QString(const QString&)>& resolve) {
    CHostParams::Fields f = hostParams.get();
    if (!f.resolveNeeded)
        return f.resolved;
    if (!f.host.isEmpty() && f.host.at(0).isLetter()) {
        const QString address = resolve ? resolve(f.host) : LookUpHost(f.host);
        if (address == QLatin1String("NONE")) {
            f.resolved = 0;
            hostParams.set(f);
            CMessageBox::show(QStringLiteral("Host Not defined in DNS"), CMessageBox::NoIcon);
            return 0;
        }
        f.polledAddress = address;
    } else {
        f.polledAddress = f.host;
    }
    f.resolved = 1;
    hostParams.set(f);
    return 1;
}
