#include "CliCommon.h"

#include "app/TextConvert.h"

#include "app/HostParams.h"
#include "collect/GetInfoThread.h"
#include "collect/QuorviaDoc.h"
#include "collect/UnitType.h"

#include <QCoreApplication>
#include <QEventLoop>

int RunSysinfo(CliContext& ctx) {
    for (const QString& a : ctx.args)
        if (a.startsWith('-') && a.size() > 1) {
            PrintErr(QStringLiteral("quorvia-cli sysinfo: unknown option '%1'").arg(a));
            return ExitUsage;
        }
    if (ctx.args.size() != 2) {
        PrintErr("Usage: quorvia-cli sysinfo HOST COMMUNITY");
        return ExitUsage;
    }
    CHostParams hostParams;
    if (!SetUnit(hostParams, ctx.args.at(0), ctx.args.at(1)))
        return ExitUnreachable;

    CQuorviaDoc doc;
    auto* worker = new CGetInfoThread(&hostParams, &doc);
    QStringList fields, values;
    QEventLoop loop;
    QObject::connect(worker, &CGetInfoThread::status, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
    });
    QObject::connect(worker, &CGetInfoThread::systemInfoRead, &loop,
                     [&](const QStringList& fs, const QStringList& vs) {
                         fields = fs;
                         values = vs;
                     });
    QObject::connect(worker, &CGetInfoThread::runEnded, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start(nullptr, CGetInfoThread::RunSystemInfo);
    loop.exec();
    worker->stop();
    const int make = worker->m_nUnitType;
    const bool unreachable = worker->m_bUnreachable;
    CThreadWrapper::dispose(worker);

    if (unreachable || fields.isEmpty()) {
        PrintErr("Error Retrieving System Information.");
        return ExitUnreachable;
    }
    // The last row of a read is the window's separator; the command prints the five values,
    // one line each (descriptions of some makes run over several lines).
    for (int i = 0; i < 5; ++i) {
        QString value = values.at(i);
        value.replace(QLatin1String("\r\n"), QLatin1String(" "));
        value.replace('\n', ' ');
        value.replace('\r', ' ');
        PrintOut(fields.at(i) + '\t' + VisibleText(value));
    }
    PrintOut(QStringLiteral("Make:\t%1 %2").arg(make).arg(UnitMakeName(make)));
    return ExitOk;
}
