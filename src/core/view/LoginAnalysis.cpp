#include "view/LoginAnalysis.h"

#include "app/TextConvert.h"
#include "document/SessionTable.h"
#include "view/ListSettings.h"
#include "view/SessionList.h"

#include <algorithm>
#include <vector>

namespace {

const QLatin1String kNoAddress("000.000.000.000");

bool isChannelSpeed(const QString& text) {
    return text == QLatin1String("64000") || text == QLatin1String("56000");
}

} // namespace

int CLoginAnalysis::RowIcon(const CSessionTable& table, int row, const CListSettings& settings) {
    int icon = IconOrdinary;
    const CSessionRowView r = table.row(row);
    if (settings.showDigital && r.modem().startsWith(QLatin1String("[0:0]")))
        icon = IconDigitalCustomer;
    const qint64 hours = r.elapsedHours();
    if (settings.showExcess && hours >= settings.excessive)
        icon = IconExcessiveUser;
    return icon;
}

void CLoginAnalysis::FindDualLogins(CSessionList& list, const CListSettings& settings) {
    const int user = list.column(QStringLiteral("Username"));
    if (!settings.showLogins || user < 0)
        return;
    const int ip = list.column(QStringLiteral("IP Address"));
    const int xmit = list.column(QStringLiteral("Xmit"));
    const int recv = list.column(QStringLiteral("Recv"));
    const int elapsed = list.column(QStringLiteral("Elapsed"));
    const bool fold = settings.combined && ip >= 0;
    const int n = list.rowCount();
    const int width = int(list.headers.size());
    for (CListRow& r : list.rows)
        if (r.cells.size() < width)
            r.cells.resize(width);

    // Only rows of one user name touch each other, and the name cells never change here. So
    // walking every pair within each user's rows, in list order, gives exactly the marks and
    // sums of walking every pair of the list, without its cost. The rows are grouped by a
    // sort of (name, row) rather than a table of lists, which would cost an allocation for
    // nearly every row of a large list.
    struct Named {
        QStringView name;
        int row;
    };
    std::vector<Named> named;
    named.reserve(size_t(n));
    for (int r = 0; r < n; ++r) {
        const QStringView name = TrimBlanks(QStringView(list.rows.at(r).cells.at(user)));
        if (!name.isEmpty() && name != QLatin1String("N/A"))
            named.push_back({name, r});
    }
    std::sort(named.begin(), named.end(), [](const Named& a, const Named& b) {
        const int c = a.name.compare(b.name);
        return c != 0 ? c < 0 : a.row < b.row;
    });

    // The list shows the icon of its first column only; a mark on the user name cell shows
    // when that is the first column.
    auto mark = [&](int row, int icon) {
        if (user == 0)
            list.rows[row].icon = icon;
    };
    auto addSpeeds = [&](QStringList& base, QStringList& other, int i, int j, int column) {
        if (column < 0)
            return;
        if (isChannelSpeed(base[column]) || isChannelSpeed(other[column])) {
            mark(i, IconCombinedLogins);
            mark(j, IconCombinedLogins);
        }
        base[column] = QString::number(qint64(DecimalTextToInt(base[column])) +
                                       DecimalTextToInt(other[column]));
    };

    std::vector<unsigned> removal;
    std::vector<bool> recorded(size_t(n), false);
    for (size_t begin = 0, end = 0; begin < named.size(); begin = end) {
        end = begin + 1;
        while (end < named.size() && named[end].name == named[begin].name)
            ++end;
        for (size_t a = begin; a < end; ++a) {
            for (size_t b = a + 1; b < end; ++b) {
                const int i = named[a].row, j = named[b].row;
                mark(i, IconMultipleLogins);
                mark(j, IconMultipleLogins);
                if (!fold)
                    continue;
                QStringList& base = list.rows[i].cells;
                QStringList& other = list.rows[j].cells;
                // Different addresses are separate logins; a channel without an address
                // belongs to the login it shares a name with.
                if (base[ip] != other[ip] && base[ip] != kNoAddress && other[ip] != kNoAddress)
                    continue;
                if (base[ip] == kNoAddress && other[ip] != kNoAddress)
                    base[ip] = other[ip];
                addSpeeds(base, other, i, j, xmit);
                addSpeeds(base, other, i, j, recv);
                // Byte order, as the times are compared as texts everywhere.
                if (elapsed >= 0 && other[elapsed] > base[elapsed])
                    base[elapsed] = other[elapsed];
                if (!recorded[size_t(j)]) {
                    recorded[size_t(j)] = true;
                    removal.push_back(unsigned(j));
                }
            }
        }
    }

    std::sort(removal.begin(), removal.end(),
              [](unsigned a, unsigned b) { return CompareUINT(a, b) < 0; });
    // Deleting the k-th index of the sorted list at index - k keeps exactly the rows not in
    // it; one pass that skips them does the same without moving the rest once per deletion.
    QList<CListRow> kept;
    kept.reserve(n - qsizetype(removal.size()));
    size_t next = 0;
    for (int r = 0; r < n; ++r) {
        if (next < removal.size() && removal[next] == unsigned(r)) {
            ++next;
            continue;
        }
        kept << std::move(list.rows[r]);
    }
    list.rows = std::move(kept);
}

int CLoginAnalysis::CompareUINT(unsigned a, unsigned b) {
    if (a < b)
        return -1;
    return a == b ? 0 : 1;
}
