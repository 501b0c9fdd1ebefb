#pragma once

// Session lists for checking and timing the login analysis: a generator of lists with the
// duplicates a real unit shows, and the plain pairwise walk over every two rows that the
// analysis must match exactly.

#include "view/ListSettings.h"
#include "view/LoginAnalysis.h"
#include "view/SessionList.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

// Every two rows of the list, in list order, as the rules state them.
inline void PairwiseFindDualLogins(CSessionList& list, const CListSettings& settings) {
    const int user = list.column("Username");
    if (!settings.showLogins || user < 0)
        return;
    const int ip = list.column("IP Address"), xmit = list.column("Xmit"),
              recv = list.column("Recv"), elapsed = list.column("Elapsed");
    const QString zeros = QStringLiteral("000.000.000.000");
    auto mark = [&](int row, int icon) {
        if (user == 0)
            list.rows[row].icon = icon;
    };
    std::vector<unsigned> removal;
    const int n = list.rowCount();
    // The walk never changes a user name: trim each once.
    QStringList names;
    for (const CListRow& r : list.rows)
        names << r.cells[user].trimmed();
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            if (names[i] != names[j] || names[i].isEmpty() || names[i] == "N/A")
                continue;
            mark(i, IconMultipleLogins);
            mark(j, IconMultipleLogins);
            if (!settings.combined || ip < 0)
                continue;
            QStringList& ci = list.rows[i].cells;
            QStringList& cj = list.rows[j].cells;
            if (ci[ip] != cj[ip] && ci[ip] != zeros && cj[ip] != zeros)
                continue;
            if (ci[ip] == zeros && cj[ip] != zeros)
                ci[ip] = cj[ip];
            for (int col : {xmit, recv}) {
                if (col < 0)
                    continue;
                for (const QString& s : {ci[col], cj[col]})
                    if (s == "64000" || s == "56000") {
                        mark(i, IconCombinedLogins);
                        mark(j, IconCombinedLogins);
                    }
                ci[col] = QString::number(qint64(ci[col].toInt()) + cj[col].toInt());
            }
            if (elapsed >= 0 && cj[elapsed] > ci[elapsed])
                ci[elapsed] = cj[elapsed];
            if (std::find(removal.begin(), removal.end(), unsigned(j)) == removal.end())
                removal.push_back(unsigned(j));
        }
    }
    std::sort(removal.begin(), removal.end(),
              [](unsigned a, unsigned b) { return CLoginAnalysis::CompareUINT(a, b) < 0; });
    for (size_t k = 0; k < removal.size(); ++k)
        list.rows.removeAt(qsizetype(removal[k] - k));
}

// A list in the default column order with `rows` sessions in random order. By default about
// one user in ten is on more than once (two or three channels); with `users` the sessions
// are spread over that many users instead. Channels of one user mostly share an address,
// some have none (all zeros) and some are separate logins elsewhere. Speeds are plain
// numbers, the times texts. With `rough` the names also carry blanks around them, and "N/A"
// and empty names turn up.
inline CSessionList MakeLoginList(int rows, quint32 seed, bool rough = false, int users = 0) {
    QRandomGenerator rng(seed);
    std::vector<int> owners;
    if (users > 0) {
        for (int r = 0; r < rows; ++r)
            owners.push_back(int(rng.bounded(users)));
    } else {
        for (int u = 0; int(owners.size()) < rows; ++u) {
            const int p = int(rng.bounded(100));
            const int channels = p < 90 ? 1 : (p < 97 ? 2 : 3);
            for (int c = 0; c < channels; ++c)
                owners.push_back(u);
        }
        owners.resize(size_t(rows));
        std::shuffle(owners.begin(), owners.end(), rng);
    }
    CSessionList list;
    list.headers =
        QStringList{"Username",    "Elapsed", "Idle",  "Xmit",       "Recv",      "Packets In",
                    "Packets Out", "MTU",     "Modem", "IP Address", "Session #", "Service"};
    static const char* const speeds[] = {"64000", "56000",  "33600", "31200",
                                         "28800", "115200", "N/A"};
    auto padded = [](int n) { return QStringLiteral("%1").arg(n, 3, 10, QChar('0')); };
    for (int r = 0; r < rows; ++r) {
        const int u = owners[size_t(r)];
        QString name = QStringLiteral("user%1").arg(u);
        if (rough) {
            switch (rng.bounded(8)) {
            case 0:
                name = " " + name;
                break;
            case 1:
                name += "\t";
                break;
            case 2:
                name = "N/A";
                break;
            case 3:
                name = QString();
                break;
            default:
                break;
            }
        }
        QString address;
        switch (rng.bounded(6)) {
        case 0:
            address = "000.000.000.000";
            break;
        case 1:
            address = "010.002." + padded(u % 250) + '.' + padded(int(rng.bounded(250)));
            break;
        default:
            address = "010.001." + padded(u / 250 % 250) + '.' + padded(u % 250);
            break;
        }
        CListRow row;
        row.icon = rng.bounded(4) == 0 ? IconExcessiveUser : IconOrdinary;
        row.cells = QStringList{name,
                                QStringLiteral("%1:%2:00")
                                    .arg(rng.bounded(12))
                                    .arg(padded(int(rng.bounded(60))).mid(1)),
                                QStringLiteral("0:00:%1").arg(padded(int(rng.bounded(60))).mid(1)),
                                speeds[rng.bounded(7)],
                                speeds[rng.bounded(7)],
                                QString::number(rng.bounded(1000000)),
                                QString::number(rng.bounded(1000000)),
                                "1500",
                                QStringLiteral("[%1:%2]").arg(rng.bounded(4)).arg(rng.bounded(24)),
                                address,
                                QString::number(r + 1),
                                "PPP"};
        list.rows << row;
    }
    return list;
}
