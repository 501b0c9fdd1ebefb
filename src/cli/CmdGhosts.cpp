// ghosts: polls a unit or a group, then compares what each unit showed with the open records
// of the RADIUS accounting database; prints the ghosts (open records of sessions the unit no
// longer has) and the unaccounted sessions, and with --close sends each ghost's Stop.
#include "CliCommon.h"

#include "document/QuorviaDoc.h"
#include "radius/GhostCheck.h"
#include "radius/RadiusPacket.h"
#include "run/PollSnapshot.h"
#include "run/RunOutcome.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: quorvia-cli ghosts (HOST COMMUNITY | HOST --snmp-version 3 --security-name NAME "
    "[SNMP OPTIONS] | --group NAME) [--close] [--format text|csv|json] [--nas-ip ADDR]";

QString timeText(const QDateTime& t) {
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The result of a close for one ghost, when --close was given.
struct Closed {
    bool tried = false;
    bool closed = false;
    QString text;
};

// Text: one line per ghost ("Ghost", unit, user, session id, start, IP, and the close's
// result), then one per unaccounted session ("Unaccounted", unit, user, session, IP, port),
// cells by tabs.
QByteArray textOutput(const CGhostReport& r, const QList<Closed>& closes) {
    QString out;
    for (qsizetype i = 0; i < r.ghosts.size(); ++i) {
        const CGhost& g = r.ghosts.at(i);
        QStringList cells = {QStringLiteral("Ghost"), g.unit, g.user, g.sessionId,
                             timeText(g.start),       g.ip};
        if (closes.value(i).tried)
            cells << closes.at(i).text;
        out += cells.join(QLatin1Char('\t')) + QLatin1Char('\n');
    }
    for (const CUnaccounted& u : r.unaccounted)
        out += QStringList{QStringLiteral("Unaccounted"), u.unit, u.user, u.session, u.ip, u.port}
                   .join(QLatin1Char('\t')) +
               QLatin1Char('\n');
    return out.toUtf8();
}

QByteArray csvOutput(const CGhostReport& r, const QList<Closed>& closes) {
    QString out = QStringLiteral("Kind,Unit,User,Session,Start,IP Address,NAS-IP,Port,Record,"
                                 "Result\r\n");
    const auto line = [&](const QStringList& cells) {
        QStringList fields;
        for (const QString& c : cells)
            fields << csvField(c);
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    for (qsizetype i = 0; i < r.ghosts.size(); ++i) {
        const CGhost& g = r.ghosts.at(i);
        line({QStringLiteral("ghost"), g.unit, g.user, g.sessionId, timeText(g.start), g.ip,
              g.nasIp, g.port, QString::number(g.recordId), closes.value(i).text});
    }
    for (const CUnaccounted& u : r.unaccounted)
        line({QStringLiteral("unaccounted"), u.unit, u.user, u.session, QString(), u.ip, QString(),
              u.port, QString(), QString()});
    return out.toUtf8();
}

QByteArray jsonOutput(const CGhostReport& r, const QList<Closed>& closes) {
    QJsonArray ghosts, unaccounted, notChecked;
    for (qsizetype i = 0; i < r.ghosts.size(); ++i) {
        const CGhost& g = r.ghosts.at(i);
        QJsonObject o{{"unit", g.unit},
                      {"user", g.user},
                      {"sessionId", g.sessionId},
                      {"start", g.start.isValid() ? g.start.toString(Qt::ISODate) : QString()},
                      {"ip", g.ip},
                      {"nasIp", g.nasIp},
                      {"port", g.port},
                      {"recordId", g.recordId}};
        if (closes.value(i).tried) {
            o.insert("closed", closes.at(i).closed);
            o.insert("result", closes.at(i).text);
        }
        ghosts.append(o);
    }
    for (const CUnaccounted& u : r.unaccounted)
        unaccounted.append(QJsonObject{{"unit", u.unit},
                                       {"user", u.user},
                                       {"session", u.session},
                                       {"ip", u.ip},
                                       {"port", u.port}});
    for (const CUncheckedUnit& u : r.notChecked)
        notChecked.append(QJsonObject{{"unit", u.unit}, {"host", u.host}, {"reason", u.reason}});
    const QJsonObject doc{{"polledAt", r.polledAt.toString(Qt::ISODate)},
                          {"ghosts", ghosts},
                          {"unaccounted", unaccounted},
                          {"notChecked", notChecked}};
    return QJsonDocument(doc).toJson(QJsonDocument::Indented);
}

} // namespace

int RunGhosts(CliContext& ctx) {
    QStringList args = ctx.args;
    QString group, format = QStringLiteral("text"), nasIp;
    bool close = false;
    // The command's own options; the rest say how a single unit is asked.
    for (int i = 0; i < args.size();) {
        const QString a = args.at(i);
        if (a == "--close") {
            close = true;
            args.removeAt(i);
            continue;
        }
        // NAME VALUE or NAME=VALUE.
        const QString name = a.startsWith("--") && a.contains('=') ? a.section('=', 0, 0) : a;
        QString* target = name == "--group"    ? &group
                          : name == "--format" ? &format
                          : name == "--nas-ip" ? &nasIp
                                               : nullptr;
        if (!target) {
            // The list's own options have nothing to act on here.
            if (name == "-o" || name == "--output" || name == "--page-size" || name == "--match") {
                PrintErr(QStringLiteral("quorvia-cli ghosts: unknown option '%1'").arg(a));
                return ExitUsage;
            }
            ++i;
            continue;
        }
        const bool inlineValue = name != a;
        const QString value = inlineValue ? a.section('=', 1) : args.value(i + 1);
        if (value.isEmpty()) {
            PrintErr(QStringLiteral("quorvia-cli ghosts: %1 needs a value").arg(name));
            return ExitUsage;
        }
        *target = value;
        args.remove(i, inlineValue ? 1 : 2);
    }
    if (format != "text" && format != "csv" && format != "json") {
        PrintErr(QStringLiteral("quorvia-cli ghosts: unknown format '%1' (text, csv, json)")
                     .arg(format));
        return ExitUsage;
    }
    if (!group.isEmpty() && !nasIp.isEmpty()) {
        PrintErr("quorvia-cli ghosts: --nas-ip is for a single unit; the units of a group take "
                 "theirs from the groups file");
        return ExitUsage;
    }
    // Read as the groups file reads its Nasip line: a unit under a NAS-IP that is no address
    // would go unchecked, and the command would end as if it had no ghosts.
    if (!nasIp.isEmpty() && !RadiusIPv4(nasIp)) {
        PrintErr(QStringLiteral("quorvia-cli ghosts: --nas-ip %1 is no IPv4 address").arg(nasIp));
        return ExitUsage;
    }
    // Refused once the arguments are found good and before anything is polled: without the
    // database there is nothing to compare.
    const CAccountingConfig config = CAccountingConfig::Read();
    const auto ready = [&]() -> int {
        if (!config.isSet()) {
            PrintErr("quorvia-cli ghosts: no accounting database is set (the Database setting "
                     "of the section Accounting)");
            return ExitFailure;
        }
        if (close && config.server.isEmpty()) {
            PrintErr("quorvia-cli ghosts: --close needs the accounting server (the Server and "
                     "Secret settings of the section Accounting)");
            return ExitFailure;
        }
        return ExitOk;
    };

    CQuorviaDoc doc;
    CRunOutcome outcome;
    const int polled =
        PollUnits(ctx, "ghosts", args, group, QString::fromLatin1(kUsage), doc, &outcome, ready);
    // Nothing was read to compare with: the run's own status.
    if (polled == ExitUsage || polled == ExitStopped || polled == ExitGroupsFile ||
        polled == ExitFailure)
        return polled;

    QHash<QString, CRadiusUnit> radius;
    if (doc.m_bMulti) {
        radius = RadiusUnitsOf(doc, doc.m_strGroupName);
    } else {
        radius[QString()].nasIp = nasIp.trimmed();
    }
    const CPollSnapshot snapshot = CPollSnapshot::Take(doc, outcome);
    // No unit answered: none is checked, and the database is not asked.
    const CGhostReport report = polled == ExitUnreachable
                                    ? MatchAccounting(snapshot, radius, {}, config.graceSeconds)
                                    : CheckAccounting(snapshot, radius, config);
    if (!report.ok()) {
        PrintErr(QStringLiteral("quorvia-cli ghosts: ") + report.error);
        return ExitFailure;
    }
    for (const CUncheckedUnit& u : report.notChecked)
        PrintErr((u.alias.isEmpty() ? u.host : QStringLiteral("%1 (%2)").arg(u.alias, u.host)) +
                 QStringLiteral(": not checked: ") + u.reason);

    if (polled == ExitUnreachable)
        return polled;
    QList<Closed> closes;
    int failures = 0;
    if (close && !report.ghosts.isEmpty()) {
        for (const CGhostClose& c : CloseGhosts(report.ghosts, config)) {
            closes.append({true, c.closed, c.text});
            failures += c.closed ? 0 : 1;
        }
    }
    const QByteArray out = format == "json"  ? jsonOutput(report, closes)
                           : format == "csv" ? csvOutput(report, closes)
                                             : textOutput(report, closes);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    PrintErr(QStringLiteral("%1 ghost sessions, %2 unaccounted sessions, %3 units checked")
                 .arg(report.ghosts.size())
                 .arg(report.unaccounted.size())
                 .arg(report.checked.size()));
    if (!report.ghosts.isEmpty()) {
        if (!close)
            return ExitGhosts;
        if (failures)
            return ExitFailure;
    }
    return polled;
}
