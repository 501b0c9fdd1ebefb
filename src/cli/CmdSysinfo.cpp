/*
 * Asks a single unit for its system information and prints it as tab-separated lines, followed by
 * the unit's make. The arguments are checked first, then the unit is put into a CHostParams that
 * is handed to a CRunController, and a local event loop waits until the run reports its end. The
 * run's signals fill two lists, which are printed only after the loop has ended.
 */
#include "CliCommon.h"
#include "CliSecret.h"

#include "app/TextConvert.h"

#include "app/HostParams.h"
#include "collect/UnitType.h"
#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"
#include "run/RunController.h"

#include <QCoreApplication>
#include <QEventLoop>

int RunSysinfo(CliContext& ctx) {
    QStringList args = ctx.args;
    CSnmpCredentials snmp;
    if (!TakeSnmpOptions("sysinfo", args, &snmp))
        return ExitUsage;
    // A lone "-" passes this check because it is a valid COMMUNITY argument.
    for (const QString& a : args)
        if (a.startsWith('-') && a.size() > 1) {
            PrintErr(QStringLiteral("quorvia-cli sysinfo: unknown option '%1'").arg(a));
            return ExitUsage;
        }
    // An SNMPv3 unit is named by its host alone.
    if (args.size() != (snmp.isV3() ? 1 : 2)) {
        PrintErr("Usage: quorvia-cli sysinfo HOST COMMUNITY [--snmp-version 1|2c]\n"
                 "       quorvia-cli sysinfo HOST --snmp-version 3 --security-name NAME "
                 "[SNMPv3 OPTIONS]");
        return ExitUsage;
    }
    if (!snmp.isV3() && !TakeSecret(args[1], "QUORVIA_COMMUNITY", "community"))
        return ExitUsage;
    CHostParams hostParams;
    // args.at(1) is evaluated only for units that are not SNMPv3, as an SNMPv3 call has just one
    // argument.
    if (!SetUnit(hostParams, args.at(0), snmp.isV3() ? QString() : args.at(1), snmp))
        return ExitUnreachable;

    CQuorviaDoc doc;
    CRunController run(&hostParams, &doc);
    QStringList fields, values;
    QEventLoop loop;
    QObject::connect(&run, &CRunController::status, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
    });
    QObject::connect(&run, &CRunController::systemInfoRead, &loop,
                     [&](const QStringList& fs, const QStringList& vs) {
                         fields = fs;
                         values = vs;
                     });
    // Queued, so that an end reported inside start() still stops the loop: a direct quit() before
    // exec() would be lost.
    QObject::connect(&run, &CRunController::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    run.start(RunKind::SystemInfo);
    loop.exec();
    const CRunOutcome& outcome = run.outcome();
    // isEmpty() is tested first, since first() needs an entry.
    const bool unreachable = outcome.units.isEmpty() || !outcome.units.first().reached;
    const UnitMake make = unreachable ? MakeNone : outcome.units.first().make;

    if (unreachable || fields.isEmpty()) {
        // The reason, when the unit refused the user or the keys or speaks another version.
        PrintErr(outcome.message.isEmpty() ? QStringLiteral("Error Retrieving System Information.")
                                           : outcome.message);
        return ExitUnreachable;
    }
    // The last row of a read is the window's separator; the command prints the five values,
    // one line each (descriptions of some makes run over several lines).
    for (int i = 0; i < 5; ++i) {
        QString value = values.at(i);
        // The pair goes first, so "a\r\nb" becomes "a b" with one space, not two.
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace('\n', ' ');
        value.replace('\r', ' ');
        PrintOut(fields.at(i) + '\t' + VisibleText(value));
    }
    PrintOut(QStringLiteral("Make:\t%1 %2").arg(make).arg(UnitMakeName(make)));
    return ExitOk;
}
