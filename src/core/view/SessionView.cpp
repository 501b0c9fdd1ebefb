#include "view/SessionView.h"

#include "app/TextConvert.h"

#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "collect/HostLookup.h"
#include "document/QuorviaDoc.h"
#include "view/LoginAnalysis.h"

#include <algorithm>
#include <array>
#include <iterator>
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

constexpr int kColumns = int(std::size(kCatalogue));
static_assert(kColumns == CSessionView::kCatalogueSize);
// Places of "Username" and "Session #" in the catalogue.
constexpr int kUserColumn = 0;
constexpr int kSessionColumn = 10;
// How far from where it stood a row's previous place is looked for.
constexpr int kSearch = 8;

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

// The same for an entry whose text is not wanted: a packed non-empty entry is left as it is
// without making a string of it.
void makeGood(CTextColumn& column, int row) {
    QByteArrayView bytes;
    if (row < column.size() && column.latin1At(row, &bytes) && !bytes.isEmpty())
        return;
    madeGood(column, row);
}

// Whether a cell the list showed last time is what the table's entry shows now. A packed entry
// is compared as it lies, without making a string of it; `text` gets the entry otherwise.
// Text with control characters is shown escaped, so it never equals the entry and is made
// afresh each time.
bool sameAsShown(const CTextColumn& column, int row, const QString& shown, QString* text) {
    QByteArrayView bytes;
    if (column.latin1At(row, &bytes))
        return !bytes.isEmpty() && !shown.isNull() && shown == QLatin1StringView(bytes);
    *text = column.at(row);
    return !text->isEmpty() && !shown.isNull() && shown == *text;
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

    // A cell whose entry is what the list showed last time shares that text: no string is
    // made for it now, and none is freed with the list before. The previous row of a table
    // row is found by its session (or user) cell, next to where the row before it was, so
    // that sessions that came or went above it do not put the rest out of step.
    std::array<std::vector<QString>, kColumns> shown;
    std::vector<int> cached(size_t(walked), -1);
    for (int p = 0; p < walked; ++p) {
        const ColumnSource* source = sources[size_t(p)];
        if (!source || (source->shown && doc.*(source->shown) != 1) ||
            (settings.resolveHosts && source->member == &CSessionTable::m_csaIpAddress))
            continue;
        cached[size_t(p)] = int(source - kCatalogue);
    }
    int keyColumn = -1;
    for (const int c : cached)
        if (c >= 0 && (keyColumn < 0 || c == kSessionColumn ||
                       (c == kUserColumn && keyColumn != kSessionColumn)))
            keyColumn = c;

    const int n = doc.rowCount();
    for (const int c : cached)
        if (c >= 0)
            shown[size_t(c)].resize(size_t(n));
    const int before = keyColumn >= 0 ? int(m_shown[size_t(keyColumn)].size()) : 0;
    const auto sameRow = [&](int r, int q) {
        if (q < 0 || q >= before)
            return false;
        QString text;
        return sameAsShown(doc.*(kCatalogue[keyColumn].member), r,
                           m_shown[size_t(keyColumn)][size_t(q)], &text);
    };

    list.rows.reserve(n);
    int lastBefore = -1;
    for (int r = 0; r < n; ++r) {
        makeGood(doc.m_csaModem, r);
        int q = lastBefore + 1;
        if (keyColumn >= 0 && r < (doc.*(kCatalogue[keyColumn].member)).size() && !sameRow(r, q)) {
            for (int d = 1; d <= kSearch; ++d) {
                if (sameRow(r, q + d)) {
                    q += d;
                    break;
                }
                if (sameRow(r, q - d)) {
                    q -= d;
                    break;
                }
            }
        }
        lastBefore = q;
        CListRow row;
        row.icon = CLoginAnalysis::RowIcon(doc, r, settings);
        row.cells.resize(width);
        for (int p = 0; p < walked; ++p) {
            const ColumnSource* source = sources[size_t(p)];
            if (!source)
                continue;
            const bool isUser = source->member == &CSessionTable::m_csaUsername;
            CTextColumn& column = doc.*(source->member);
            if (const int c = cached[size_t(p)]; c >= 0) {
                const std::vector<QString>& was = m_shown[size_t(c)];
                QString text;
                if (r < column.size() && q >= 0 && q < int(was.size()) &&
                    sameAsShown(column, r, was[size_t(q)], &text)) {
                    row.cells[p] = was[size_t(q)];
                } else {
                    // What the list shows (the window, exports, printing) has a unit's control
                    // characters escaped; the table keeps them as they came.
                    row.cells[p] = VisibleText(madeGood(column, r, isUser));
                }
                shown[size_t(c)][size_t(r)] = row.cells[p];
                continue;
            }
            if (source->shown && doc.*(source->shown) != 1) {
                if (isUser)
                    madeGood(column, r, true);
                else
                    makeGood(column, r);
                continue;
            }
            QString text = madeGood(column, r, isUser);
            if (settings.resolveHosts && source->member == &CSessionTable::m_csaIpAddress)
                text = hostNameCell(doc, r, text);
            row.cells[p] = VisibleText(text);
        }
        list.rows.append(std::move(row));
    }
    m_shown = std::move(shown);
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
