/*
 * Keeps the columns of the session list, their order and their sort mark. InitColumns sets up the
 * headers from the settings, and MultiInitColumns adds or drops one at the end, keeping the cells
 * of each row in step. Both sorting methods leave the ordering to CSortClass and then move the
 * mark, but only a click changes the click state.
 */
#include "view/SessionList.h"

#include "app/SettingsStore.h"
#include "view/SortClass.h"

void CSessionList::InitColumns() {
    columnCount = 12;
    headers.clear();
    rows.clear();
    // An empty order reads as the default one.
    const QStringList names = Value(Setting::ColOrder).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Names after the twelfth are ignored, and a hidden one still uses up its place: with two of
    // twelve hidden, ten headers result while columnCount stays 12.
    for (const QString& name : names.mid(0, 12)) {
        const QString key = VisibilityKey(name);
        // A name outside the known twelve is shown unless its own key says otherwise.
        const int shown = GetProfileInt(QStringLiteral("Columns"), key, 1);
        if (shown == 1)
            headers << name;
    }
}

void CSessionList::MultiInitColumns(bool add) {
    if (add) {
        headers << QStringLiteral("Alias");
        ++columnCount;
    } else {
        // Whatever column stands last is removed, so the caller must first make sure that it is
        // "Alias", as the rebuild does.
        if (!headers.isEmpty())
            headers.removeLast();
        --columnCount;
    }
    // New cells start empty; a dropped column takes its cells along.
    for (CListRow& r : rows)
        r.cells.resize(headers.size());
}

QString CSessionList::VisibilityKey(const QString& header) {
    if (header == QLatin1String("Session #"))
        return QStringLiteral("Session");
    if (header == QLatin1String("IP Address"))
        return QStringLiteral("IpAddress");
    if (header == QLatin1String("Packets In"))
        return QStringLiteral("InOctets");
    if (header == QLatin1String("Packets Out"))
        return QStringLiteral("OutOctets");
    return header;
}

void CSessionList::AutoSort(int column, bool ascending) {
    CSortClass::SortByColumn(*this, column, ascending);
    SetSortImage(column, !ascending);
}

void CSessionList::OnColumnclick(int column) {
    // Three clicks on column 3 sort ascending, descending, ascending. A click on another column in
    // between makes the next click on 3 ascending again.
    const bool ascending = column != lastClickedColumn || !lastClickAscending;
    lastClickedColumn = column;
    lastClickAscending = ascending;
    CSortClass::SortByColumn(*this, column, ascending);
    // SetSortImage expects the descending flag, hence the negation.
    SetSortImage(column, !ascending);
}

int CSessionList::SetSortImage(int column, bool descending) {
    const int previous = sortMarkColumn;
    sortMarkColumn = column;
    sortMarkDescending = descending;
    return previous;
}

QString CSessionList::MarkText(int marks) {
    QStringList words;
    if (marks & MarkUnaccounted)
        words << QStringLiteral("unaccounted");
    if (marks & MarkFlapping)
        words << QStringLiteral("flapping");
    return words.join(QLatin1Char(' '));
}
