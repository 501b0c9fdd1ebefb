/*
 * Sorts the rows of a session list by one column, stably and in either direction. SortByColumn
 * picks number or text order from the column's header, the constructor copies the cells into keyed
 * items, and Sort orders those items and then moves the rows to match. The items hold row
 * positions from construction time, so the list must not change in between and each object serves
 * one Sort.
 */
#include "view/SortClass.h"

#include "app/TextConvert.h"
#include "view/SessionList.h"

#include <algorithm>

namespace {

char16_t asciiLower(char16_t c) {
    return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c;
}

// A text that is the start of the other comes first: "Bob" against "bob2" agrees on three letters,
// so the sizes decide and give -1.
int compareNoCase(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = asciiLower(a[i].unicode());
        const char16_t y = asciiLower(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Reorders the rows as the sorted items say.
template <typename Item> void reorder(CSessionList& list, const QList<Item>& items) {
    // Rows are moved out of the old list, so each row number may occur only once in the items.
    QList<CListRow> sorted;
    sorted.reserve(items.size());
    for (const Item& item : items)
        sorted << std::move(list.rows[item.row]);
    list.rows = std::move(sorted);
}

} // namespace

CSortClass::CSortClass(CSessionList& list, int column, bool numeric)
    : m_list(list), m_numeric(numeric) {
    for (int r = 0; r < list.rowCount(); ++r) {
        const QString text = list.cell(r, column);
        if (numeric)
            m_intItems << CSortItemInt{DecimalTextToInt(text), r};
        else
            m_items << CSortItem{text, r};
    }
}

void CSortClass::Sort(bool ascending) {
    if (m_numeric) {
        const auto cmp = ascending ? CompareAscI : CompareDesI;
        std::stable_sort(
            m_intItems.begin(), m_intItems.end(),
            [cmp](const CSortItemInt& a, const CSortItemInt& b) { return cmp(a, b) < 0; });
        reorder(m_list, m_intItems);
    } else {
        const auto cmp = ascending ? CompareAsc : CompareDes;
        std::stable_sort(m_items.begin(), m_items.end(),
                         [cmp](const CSortItem& a, const CSortItem& b) { return cmp(a, b) < 0; });
        reorder(m_list, m_items);
    }
}

bool CSortClass::IsNumericHeader(const QString& header) {
    QString h = header;
    while (!h.isEmpty() && IsBlank(h.back()))
        h.chop(1);
    static const QStringList numeric = {"Xmit", "Recv",       "Session #",
                                        "MTU",  "Packets In", "Packets Out"};
    return numeric.contains(h);
}

void CSortClass::SortByColumn(CSessionList& list, int column, bool ascending) {
    const QString header =
        column >= 0 && column < list.headers.size() ? list.headers.at(column) : QString();
    CSortClass sort(list, column, IsNumericHeader(header));
    sort.Sort(ascending);
}

int CSortClass::CompareAsc(const CSortItem& a, const CSortItem& b) {
    return compareNoCase(a.text, b.text);
}

int CSortClass::CompareDes(const CSortItem& a, const CSortItem& b) {
    // Swapping the arguments reverses the order yet still gives 0 for equal texts, so the stable
    // sort keeps their order.
    return compareNoCase(b.text, a.text);
}

int CSortClass::CompareAscI(const CSortItemInt& a, const CSortItemInt& b) {
    // Compared, not subtracted: the difference of two ints can overflow.
    if (a.key == b.key)
        return 0;
    return a.key > b.key ? 1 : -1;
}

int CSortClass::CompareDesI(const CSortItemInt& a, const CSortItemInt& b) {
    if (a.key == b.key)
        return 0;
    return a.key < b.key ? 1 : -1;
}
