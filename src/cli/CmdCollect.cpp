// view and group: poll one unit or a group and print the session table.
#include "CliCommon.h"

#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "collect/GetInfoThread.h"
#include "collect/QuorviaDoc.h"

#include <QEventLoop>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Shared with the signal handler: null outside a run, so that an interrupt then finds no worker to
// stop.
std::atomic<CGetInfoThread*> g_running{nullptr};
std::atomic<int> g_interrupts{0};

// Ctrl+C stops the run like the Stop command; a second one gives up at once.
void onInterrupt(int) {
    // fetch_add returns the count before adding: 0 on the first Ctrl+C, which goes on to Stop, and
    // 1 on the second, which leaves with 130 (128 + SIGINT's 2) without flushing or cleaning up.
    if (g_interrupts.fetch_add(1) >= 1)
        _exit(130);
    if (CGetInfoThread* w = g_running.load())
        w->Stop();
}

struct CollectOptions {
    QStringList positional;
    QString format = QStringLiteral("raw");
    QString saveFile;
};

// Sorts the arguments into o and prints its own error, so a caller only has to return ExitUsage on
// false. Options may stand before or after the positional arguments, and a repeated --save keeps
// the last name.
bool parseOptions(const QString& command, const QStringList& args, CollectOptions& o) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Takes both spellings: "--save x.quor" moves i on so the loop skips the value, while
        // "--save=x.quor" is cut after 6 + 1 characters. It fails only when the value is absent;
        // "--save=" yields an empty text, which the caller has to refuse.
        auto value = [&](const QString& name, QString& out) {
            if (a == name) {
                if (i + 1 >= args.size())
                    return false;
                out = args.at(++i);
                return true;
            }
            out = a.mid(name.size() + 1);
            return true;
        };
        if (a == "--save" || a.startsWith("--save=")) {
            if (!value("--save", o.saveFile) || o.saveFile.isEmpty()) {
                PrintErr(QStringLiteral("quorvia-cli %1: --save needs a file name").arg(command));
                return false;
            }
        } else if (a == "--format" || a.startsWith("--format=")) {
            if (!value("--format", o.format) || o.format != "raw") {
                PrintErr(QStringLiteral("quorvia-cli %1: unknown format (raw)").arg(command));
                // A lone "-" is not an option and goes on to the positional arguments.
                return false;
            }
        } else if (a.startsWith('-') && a.size() > 1) {
            PrintErr(QStringLiteral("quorvia-cli %1: unknown option '%2'").arg(command, a));
            return false;
        } else {
            o.positional << a;
        }
    }
    return true;
}

// The document's table as the raw output shows it: member names, then one line per row.
void printRawTable(const CQuorviaDoc& doc) {
    PrintOut(CSessionTable::memberNames().join('\t'));
    const QString missing = QStringLiteral("<missing>");
    for (int row = 0; row < doc.rowCount(); ++row) {
        QStringList cells;
        for (int c = 0; c < CSessionTable::kTextColumns; ++c) {
            const QStringList& col = doc.textColumn(c);
            // A column may be shorter than the row count; the marker keeps the later cells under
            // their headings.
            cells << (row < col.size() ? col.at(row) : missing);
        }
        cells << (row < doc.m_cuaElapsedHours.size()
                      ? QString::number(doc.m_cuaElapsedHours.at(row))
                      : missing);
        PrintOut(cells.join('\t'));
    }
}

// Runs one poll to its end, blocking in a local event loop until runEnded, then prints, saves and
// chooses the exit status. The slots write to locals by reference; loop is their context object,
// so the connections end with it.
int collect(CliContext& ctx, int kind, const CollectOptions& opt, CHostParams& hp,
            CQuorviaDoc& doc) {
    const bool terminal = isatty(fileno(stderr));
    auto* worker = new CGetInfoThread(&hp, &doc);
    int units = 0, unreachable = 0;
    bool stopped = false;
    QEventLoop loop;
    QObject::connect(worker, &CGetInfoThread::status, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
        // A stopped run is known only by this exact status text; ExitStopped depends on it.
        if (text == QLatin1String("Stopped!"))
            stopped = true;
    });
    QObject::connect(worker, &CGetInfoThread::identification, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
    });
    QObject::connect(worker, &CGetInfoThread::unitStarted, &loop,
                     [&](const QString& alias, const QString& host, int number, int total) {
                         if (terminal || ctx.verbose)
                             PrintErr(QStringLiteral("[%1/%2] Reading %3 (%4)")
                                          .arg(number)
                                          .arg(total)
                                          .arg(alias, host));
                     });
    QObject::connect(worker, &CGetInfoThread::unitFinished, &loop,
                     [&](const QString&, bool down, int) {
                         // Counts down units too, so unreachable never exceeds units.
                         ++units;
                         unreachable += down ? 1 : 0;
                     });
    QObject::connect(worker, &CGetInfoThread::runEnded, &loop, &QEventLoop::quit);

    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    sigaction(SIGINT, &sa, &old);
    // Set before start, so Ctrl+C can reach the worker from its first moment, and cleared before
    // dispose, so the handler never gets a pointer to a disposed worker.
    g_running = worker;
    worker->start(nullptr, kind);
    loop.exec();
    worker->stop();
    g_running = nullptr;
    sigaction(SIGINT, &old, nullptr);
    // Copied now because the worker must not be used after dispose.
    const bool groupsFileFailed = worker->m_bGroupsFileFailed;
    CThreadWrapper::dispose(worker);

    if (groupsFileFailed) {
        PrintErr(
            QStringLiteral("quorvia-cli: cannot read the groups file %1").arg(ConfigFilePath()));
        return ExitGroupsFile;
    }
    // Printed and saved before the stop and reachability checks, so a stopped run still delivers
    // the rows it has. A failed save therefore outranks both of those statuses.
    printRawTable(doc);
    if (!opt.saveFile.isEmpty() && !doc.SaveFile(opt.saveFile)) {
        PrintErr(
            QStringLiteral("quorvia-cli: cannot save %1: %2").arg(opt.saveFile, doc.m_strError));
        return ExitFailure;
    }
    if (stopped) {
        PrintErr(QStringLiteral("Stopped!"));
        return ExitStopped;
    }
    // Only a message: an empty group still ends with ExitOk. A run stopped before its first unit
    // has returned above and is not reported as empty.
    if (kind == CGetInfoThread::RunGroup && units == 0)
        PrintErr(
            QStringLiteral("quorvia-cli: the group \"%1\" has no units").arg(doc.m_strGroupName));
    // With 3 units, 3 down gives ExitUnreachable, but 2 down gives ExitOk. The test for units > 0
    // keeps a run without units, where 0 == 0, from counting as unreachable.
    if (units > 0 && unreachable == units)
        return ExitUnreachable;
    return ExitOk;
}

} // namespace

int RunView(CliContext& ctx) {
    CollectOptions opt;
    if (!parseOptions("view", ctx.args, opt))
        return ExitUsage;
    if (opt.positional.size() != 2) {
        PrintErr("Usage: quorvia-cli view HOST COMMUNITY [--format raw] [--save FILE.quor]");
        return ExitUsage;
    }
    CHostParams hp;
    // A host name that does not resolve ends here, before any polling, with the same status as a
    // unit that does not answer.
    if (!SetUnit(hp, opt.positional.at(0), opt.positional.at(1)))
        return ExitUnreachable;
    CQuorviaDoc doc;
    doc.m_strTitle = opt.positional.at(0);
    doc.m_bMulti = 0;
    doc.ClearDataArrays();
    return collect(ctx, CGetInfoThread::RunUnit, opt, hp, doc);
}

int RunGroup(CliContext& ctx) {
    CollectOptions opt;
    if (!parseOptions("group", ctx.args, opt))
        return ExitUsage;
    if (opt.positional.size() != 1) {
        PrintErr("Usage: quorvia-cli group NAME [--format raw] [--save FILE.quor]");
        return ExitUsage;
    }
    CHostParams hp;
    hp.readSnmpSettings();
    // f is a working copy: only the group name changes, and nothing reaches hp until set. The SNMP
    // settings are read first, so that set does not put older values back over them.
    CHostParams::Fields f = hp.get();
    f.groupName = opt.positional.at(0);
    hp.set(f);
    CQuorviaDoc doc;
    doc.m_strTitle = f.groupName;
    doc.m_bMulti = 1;
    return collect(ctx, CGetInfoThread::RunGroup, opt, hp, doc);
}
