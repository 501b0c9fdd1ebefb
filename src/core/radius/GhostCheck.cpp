// The ghost check: the open accounting records of each unit read whole, compared with the
// sessions the unit showed. Records the unit does not have are ghosts (a Stop that never
// reached the accounting server); sessions without a record are unaccounted.
#include "radius/GhostCheck.h"

#include "app/FileTarget.h"
#include "app/LocalTime.h"
#include "app/SettingsStore.h"
#include "radius/AccountingStop.h"
#include "radius/RadiusPacket.h"

#include <QHostAddress>
#include <QSet>

#include <algorithm>

namespace {

QString norm(const QString& text) {
    return text.trimmed().toLower();
}

// An IPv4 address without the leading zeros units pad it with ("010.020.001.005" is the
// record's "10.20.1.5"); no address (empty, 0.0.0.0) is empty. Other texts stay as they are.
QString ipKey(const QString& text) {
    const QString t = text.trimmed();
    const QStringList parts = t.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return t;
    QStringList out;
    bool zero = true;
    for (const QString& p : parts) {
        bool ok = false;
        const uint n = p.toUInt(&ok);
        if (!ok || n > 255 || p.isEmpty())
            return t;
        zero = zero && n == 0;
        out << QString::number(n);
    }
    return zero ? QString() : out.join(QLatin1Char('.'));
}

// A session number as the check and the list marks key on it: "N/A" (no number, as a
// rebuilt list writes it into the table) is none.
QString sessionKey(const QString& text) {
    const QString t = text.trimmed();
    return t == QLatin1String("N/A") ? QString() : t;
}

// A NAS-IP the database can compare: PostgreSQL refuses the whole statement for one that
// is not an address.
bool isAddress(const QString& text) {
    return !text.isEmpty() && !QHostAddress(text).isNull();
}

// Why a unit of the run is not compared: only a table read whole tells which sessions are
// gone.
QString uncheckedReason(const CUnitSnapshot& u) {
    if (!u.reached)
        return QStringLiteral("it did not answer");
    return QStringLiteral("its session table was not read whole");
}

// Writes one line to the administrator log, as the automatic hang-up pass does.
void adminLog(const QString& text) {
    const QString file = Value(Setting::AutoHangupAdminLogFile);
    if (file.trimmed().isEmpty())
        return;
    CFileTarget::append(
        file, (GetTime(1) + QStringLiteral(": ") + text + QStringLiteral("\r\n")).toUtf8());
}

} // namespace

CRowMarks CGhostReport::marks() const {
    CRowMarks m;
    for (const CUnaccounted& u : unaccounted)
        m.unaccounted.insert(CRowMarks::Key(u.alias, sessionKey(u.session), u.user));
    return m;
}

QString UnitNasIp(const CUnitSnapshot& unit, const CRadiusUnit& radius) {
    // Records carry the address plainly: a NAS-IP written with padded parts
    // ("010.009.009.009", as the groups file takes it) is asked for as "10.9.9.9".
    const auto plain = [](const QString& text) {
        const QString ipv4 = RadiusIPv4Text(text);
        return ipv4.isEmpty() ? text : ipv4;
    };
    if (!radius.nasIp.trimmed().isEmpty())
        return plain(radius.nasIp.trimmed());
    QString address = unit.address.trimmed();
    if (address.isEmpty())
        address = unit.host.trimmed();
    const int colon = int(address.lastIndexOf(QLatin1Char(':')));
    return plain(colon >= 0 ? address.left(colon) : address);
}

QHash<QString, CRadiusUnit> RadiusUnitsOf(const CGroupLists& lists, const QString& group) {
    QHash<QString, CRadiusUnit> out;
    const QString name = group.trimmed();
    for (const CGroupUnit& u : lists.m_units)
        if (u.group == name && !out.contains(u.alias))
            out.insert(u.alias, u.radius);
    return out;
}

CGhostReport MatchAccounting(const CPollSnapshot& snapshot,
                             const QHash<QString, CRadiusUnit>& unitsByAlias,
                             const QList<CAccountingRecord>& openRecords, int graceSeconds) {
    CGhostReport report;
    report.polledAt =
        snapshot.polledAt.isValid() ? snapshot.polledAt : QDateTime::currentDateTime();
    const QDateTime graceEnd = report.polledAt.addSecs(-qMax(0, graceSeconds));
    // A NAS-IP shared by two units would make each one's sessions ghosts of the other: its
    // records are compared with the sessions of all of them together.
    QHash<QString, QList<int>> unitsByNas;
    QList<QString> nasOf(snapshot.units.size());
    for (int i = 0; i < snapshot.units.size(); ++i) {
        const CUnitSnapshot& u = snapshot.units.at(i);
        if (!u.complete) {
            report.notChecked.append({u.name(), u.alias, u.host, uncheckedReason(u)});
            continue;
        }
        nasOf[i] = UnitNasIp(u, unitsByAlias.value(u.alias));
        if (nasOf[i].isEmpty()) {
            report.notChecked.append(
                {u.name(), u.alias, u.host, QStringLiteral("its NAS-IP-Address is not known")});
            continue;
        }
        if (!isAddress(nasOf[i])) {
            report.notChecked.append(
                {u.name(), u.alias, u.host,
                 QStringLiteral("its NAS-IP-Address %1 is not an IP address").arg(nasOf[i])});
            nasOf[i].clear();
            continue;
        }
        unitsByNas[nasOf[i]].append(i);
    }
    // A NAS-IP that is also an unchecked unit's: its records cannot be told apart, so none of
    // them is judged.
    QSet<QString> uncheckedNas;
    for (int i = 0; i < snapshot.units.size(); ++i)
        if (!snapshot.units.at(i).complete)
            uncheckedNas.insert(
                UnitNasIp(snapshot.units.at(i), unitsByAlias.value(snapshot.units.at(i).alias)));

    QHash<QString, QList<const CAccountingRecord*>> recordsByNas;
    for (const CAccountingRecord& r : openRecords)
        recordsByNas[r.nasIp.trimmed()].append(&r);

    for (int i = 0; i < snapshot.units.size(); ++i) {
        const CUnitSnapshot& u = snapshot.units.at(i);
        const QString& nas = nasOf.at(i);
        if (!u.complete || nas.isEmpty())
            continue;
        if (uncheckedNas.contains(nas)) {
            report.notChecked.append(
                {u.name(), u.alias, u.host,
                 QStringLiteral("another unit with its NAS-IP-Address %1 was not read whole")
                     .arg(nas)});
            continue;
        }
        const QList<int>& sharing = unitsByNas.value(nas);
        // Each NAS-IP's records are matched once, with the first unit that has it.
        if (sharing.first() != i)
            continue;
        // The newest record first: a user who reconnected with the same address matches the
        // record of the session now up, and the older one is the ghost.
        QList<const CAccountingRecord*> records = recordsByNas.value(nas);
        std::stable_sort(records.begin(), records.end(),
                         [](const CAccountingRecord* a, const CAccountingRecord* b) {
                             if (a->start != b->start)
                                 return a->start > b->start;
                             return a->id > b->id;
                         });
        // Each way of matching has its index, so a NAS with thousands of sessions is matched
        // in one pass; each list keeps the newest record first.
        QList<bool> used(records.size(), false);
        QHash<QString, QList<int>> bySession, byUserIp, byUserPort;
        for (int r = 0; r < records.size(); ++r) {
            const CAccountingRecord& rec = *records.at(r);
            const QString user = norm(rec.user);
            bySession[rec.sessionId.trimmed()].append(r);
            const QString ip = ipKey(rec.framedIp);
            if (!ip.isEmpty())
                byUserIp[user + QLatin1Char('\n') + ip].append(r);
            const QString port = rec.nasPortId.trimmed();
            if (!port.isEmpty())
                byUserPort[user + QLatin1Char('\n') + port].append(r);
        }
        // The newest record of the key not matched yet, marked as matched.
        const auto take = [&](const QHash<QString, QList<int>>& index, const QString& key) {
            const auto it = index.constFind(key);
            if (it == index.constEnd())
                return false;
            for (int r : *it)
                if (!used.at(r)) {
                    used[r] = true;
                    return true;
                }
            return false;
        };
        QHash<int, CCheckedUnit> figures;
        for (int unitIndex : sharing) {
            const CUnitSnapshot& s = snapshot.units.at(unitIndex);
            CCheckedUnit& f = figures[unitIndex];
            f = {s.name(), s.alias, s.host, nas, int(s.sessions.size()), 0, 0, 0};
            const bool bySessionId = s.make == MakeAccelPpp;
            for (const CSeenSession& live : s.sessions) {
                const QString user = norm(live.user);
                const QString ip = ipKey(live.ip);
                const QString port = live.port.trimmed();
                const QString session = sessionKey(live.session);
                bool matched = false;
                if (bySessionId && !session.isEmpty()) {
                    matched = take(bySession, session);
                } else if (!user.isEmpty()) {
                    matched = !ip.isEmpty() && take(byUserIp, user + QLatin1Char('\n') + ip);
                    if (!matched && !port.isEmpty())
                        matched = take(byUserPort, user + QLatin1Char('\n') + port);
                }
                if (!matched) {
                    report.unaccounted.append(
                        {s.name(), s.alias, live.user, live.session, live.ip, live.port});
                    ++f.unaccounted;
                }
            }
        }
        // Records are counted, and ghosts named, on the first unit of their NAS-IP.
        CCheckedUnit& first = figures[i];
        first.records = int(records.size());
        QList<CGhost> ghosts;
        for (int r = 0; r < records.size(); ++r) {
            const CAccountingRecord& rec = *records.at(r);
            // A record without a start time is judged as an old one: it is open and its
            // session is not on the unit.
            if (used.at(r) || (rec.start.isValid() && rec.start > graceEnd))
                continue;
            ghosts.append({u.name(), u.alias, rec.user, rec.sessionId, rec.uniqueId, rec.framedIp,
                           rec.nasIp, rec.nasPortId, rec.start, rec.id});
        }
        // Oldest first, as they went unnoticed.
        std::reverse(ghosts.begin(), ghosts.end());
        first.ghosts = int(ghosts.size());
        report.ghosts += ghosts;
        for (int unitIndex : sharing)
            report.checked.append(figures.value(unitIndex));
    }
    return report;
}

bool SendGhostStop(const CGhost& ghost, const CAccountingConfig& config,
                   const std::atomic<bool>* cancel, QString* text) {
    if (config.server.trimmed().isEmpty()) {
        *text = QStringLiteral("no accounting server is set");
        return false;
    }
    CAcctStop stop;
    stop.acctSessionId = ghost.sessionId;
    stop.user = ghost.user;
    stop.nasIp = ghost.nasIp;
    stop.framedIp = ghost.ip;
    stop.nasPortId = ghost.port;
    const CRadiusResult r = SendAccountingStop(stop, config.server.trimmed(), config.secret,
                                               config.timeoutMs, config.retries, cancel);
    *text = r.text;
    if (!r.ok)
        return false;
    // The server answered; whether it closed this record is read back. A server that finds
    // records by attributes the table does not keep (a NAS-Identifier) answers as well, adds a
    // closed record of its own and leaves this one open. A record that cannot be read back
    // is taken as closed: the server answered.
    QDateTime stopped;
    if (ghost.recordId > 0 &&
        CAccountingSource(config).stopTime(ghost.recordId, &stopped, nullptr) &&
        !stopped.isValid()) {
        *text = QStringLiteral("the server answered the Stop, but the record is still open (the "
                               "server finds its records by attributes the record does not keep, "
                               "or writes them later)");
        return false;
    }
    return true;
}

CGhostReport CheckAccounting(const CPollSnapshot& snapshot,
                             const QHash<QString, CRadiusUnit>& unitsByAlias,
                             const CAccountingConfig& config) {
    QStringList nasIps;
    for (const CUnitSnapshot& u : snapshot.units) {
        if (!u.complete)
            continue;
        const QString nas = UnitNasIp(u, unitsByAlias.value(u.alias));
        if (isAddress(nas) && !nasIps.contains(nas))
            nasIps.append(nas);
    }
    QList<CAccountingRecord> records;
    QString error;
    if (!CAccountingSource(config).openRecords(nasIps, &records, &error)) {
        CGhostReport failed;
        failed.polledAt = snapshot.polledAt;
        failed.error = error;
        return failed;
    }
    return MatchAccounting(snapshot, unitsByAlias, records, config.graceSeconds);
}

QList<CGhostClose> CloseGhosts(const QList<CGhost>& ghosts, const CAccountingConfig& config,
                               const std::atomic<bool>* cancel, const GhostStopSender& sender) {
    QList<CGhostClose> results;
    for (const CGhost& g : ghosts) {
        if (cancel && cancel->load())
            break;
        CGhostClose result;
        result.ghost = g;
        QString text;
        if (sender)
            result.closed = sender(g, &text);
        else
            result.closed = SendGhostStop(g, config, cancel, &text);
        result.text = result.closed ? QStringLiteral("Closed") : text;
        const QString what = QStringLiteral("[%1:%2] session %3, record %4")
                                 .arg(g.unit, g.user, g.sessionId)
                                 .arg(g.recordId);
        adminLog(result.closed ? QStringLiteral("Ghost session closed: ") + what
                               : QStringLiteral("Ghost session close error: ") + what +
                                     QStringLiteral(": ") + result.text);
        results.append(result);
    }
    return results;
}
