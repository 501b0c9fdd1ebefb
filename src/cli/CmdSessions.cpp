// view, group and show: the sessions of one unit, of a group, or of a session file, printed
// as the list the desktop program shows (or as the table as read).
#include "CliCommon.h"
#include "CliSecret.h"

#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "app/HostParams.h"
#include "app/LocalTime.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "hangup/NotifyMail.h"
#include "hangup/SessionHangUp.h"
#include "history/ChartData.h"
#include "paint/PdfReport.h"
#include "print/PrintSettings.h"
#include "print/ReportTitle.h"
#include "radius/GhostCheck.h"
#include "run/GetInfoThread.h"
#include "run/PollSnapshot.h"
#include "run/RunController.h"
#include "view/ColumnMatch.h"
#include "view/ListSettings.h"
#include "view/RefreshExports.h"
#include "view/RefreshOptions.h"
#include "view/Reports.h"
#include "view/SessionView.h"
#include "view/WatchMetrics.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMap>
#include <QTimer>

#include <functional>
#include <optional>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

std::atomic<CRunController*> g_running{nullptr};
std::atomic<int> g_interrupts{0};

// Ctrl+C stops the run like the Stop command; a second one gives up at once.
void onInterrupt(int) {
    if (g_interrupts.fetch_add(1) >= 1)
        _exit(130);
    if (CRunController* run = g_running.load())
        run->stop();
}

const QStringList kFormats = {"text", "html", "csv", "json", "pdf", "raw"};

struct Options {
    QStringList positional;
    QString format = QStringLiteral("text");
    QString saveFile;        // --save: also write the session file
    QString outputFile;      // -o: the output goes to this file
    QString statsFile;       // --stats: append the run's statistics line
    bool autoHangup = false; // --auto-hangup: the automatic hang-up pass after a group run
    bool dryRun = false;     // --dry-run: find what the pass would hang up, touch nothing
    bool history = false;    // --history: keep the run in the session history
    QString pageSize;        // --page-size: paper of a PDF
    // The title of a PDF: the unit or group, and when it was polled (0: now).
    QString subject;
    qint64 polledAt = 0;
    // --match COLUMN=REGEX, every one of them: only the rows that match are printed.
    QList<CColumnMatch> matches;
    // The watcher: a signal ends the watch after the run, it does not stop the run.
    bool finishRunOnSignal = false;
    // The unit's SNMP version and SNMPv3 user (--snmp-version, --security-name,
    // --security-level, --auth-protocol, --priv-protocol, --context), as given.
    QMap<QString, QString> snmp;
};

const QStringList kSnmpOptions = {"--snmp-version",  "--security-name", "--security-level",
                                  "--auth-protocol", "--priv-protocol", "--context"};

// The unit's SNMP version and credentials from the options and, for the passphrases, from the
// environment only: a command line is visible to every user of the machine. False, after
// saying why, when they do not make a usable set.
bool snmpCredentials(const QString& command, const Options& o, CSnmpCredentials* out) {
    const auto fail = [&](const QString& why) {
        PrintErr(QStringLiteral("quorvia-cli %1: %2").arg(command, why));
        return false;
    };
    CSnmpCredentials c;
    const QString version = o.snmp.value("--snmp-version", QStringLiteral("1"));
    if (!CSnmpCredentials::ParseVersion(version, &c.version))
        return fail(QStringLiteral("--snmp-version takes 1, 2c or 3"));
    if (!c.isV3()) {
        for (const QString& name : kSnmpOptions)
            if (name != "--snmp-version" && o.snmp.contains(name))
                return fail(QStringLiteral("%1 needs --snmp-version 3").arg(name));
        *out = c;
        return true;
    }
    c.securityName = o.snmp.value("--security-name");
    if (c.securityName.isEmpty())
        return fail(QStringLiteral("--snmp-version 3 needs --security-name"));
    c.authPassphrase = qEnvironmentVariable("QUORVIA_AUTH_PASSPHRASE");
    c.privPassphrase = qEnvironmentVariable("QUORVIA_PRIV_PASSPHRASE");
    // Without a level, the passphrases given say it.
    c.level = !c.privPassphrase.isEmpty()   ? CSnmpCredentials::Level::AuthPriv
              : !c.authPassphrase.isEmpty() ? CSnmpCredentials::Level::AuthNoPriv
                                            : CSnmpCredentials::Level::NoAuthNoPriv;
    if (o.snmp.contains("--security-level") &&
        !CSnmpCredentials::ParseLevel(o.snmp.value("--security-level"), &c.level))
        return fail(QStringLiteral("--security-level takes noAuthNoPriv, authNoPriv or authPriv"));
    if (o.snmp.contains("--auth-protocol") &&
        !CSnmpCredentials::ParseAuth(o.snmp.value("--auth-protocol"), &c.auth))
        return fail(QStringLiteral("--auth-protocol takes SHA, SHA-256, SHA-512 or MD5"));
    if (o.snmp.contains("--priv-protocol") &&
        !CSnmpCredentials::ParsePriv(o.snmp.value("--priv-protocol"), &c.priv))
        return fail(QStringLiteral("--priv-protocol takes AES, AES-256 or DES"));
    c.context = o.snmp.value("--context");
    // The library makes no key of a passphrase shorter than 8 characters.
    const auto check = [&](const QString& passphrase, const char* variable) {
        if (passphrase.isEmpty())
            return fail(QStringLiteral("%1 needs the passphrase in %2")
                            .arg(CSnmpCredentials::LevelText(c.level), QLatin1String(variable)));
        if (passphrase.size() < 8)
            return fail(QStringLiteral("the passphrase in %1 is shorter than 8 characters")
                            .arg(QLatin1String(variable)));
        return true;
    };
    if (c.level != CSnmpCredentials::Level::NoAuthNoPriv &&
        !check(c.authPassphrase, "QUORVIA_AUTH_PASSPHRASE"))
        return false;
    if (c.level == CSnmpCredentials::Level::AuthPriv &&
        !check(c.privPassphrase, "QUORVIA_PRIV_PASSPHRASE"))
        return false;
    *out = c;
    return true;
}

// Parses the options of a command; `allowed` names the options it takes besides --format
// and -o.
bool parseOptions(const QString& command, const QStringList& args, const QStringList& allowed,
                  Options& o) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        QString name = a, value;
        bool inlineValue = false;
        if (a.startsWith("--") && a.contains('=')) {
            name = a.section('=', 0, 0);
            value = a.section('=', 1);
            inlineValue = true;
        }
        if (name == "--auto-hangup" && allowed.contains(name)) {
            o.autoHangup = true;
            continue;
        }
        if (name == "--dry-run" && allowed.contains(name)) {
            o.dryRun = true;
            continue;
        }
        if (name == "--history" && allowed.contains(name)) {
            o.history = true;
            continue;
        }
        if (name == "--match" && allowed.contains(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    PrintErr(QStringLiteral("quorvia-cli %1: --match needs a value").arg(command));
                    return false;
                }
                value = args.at(++i);
            }
            CColumnMatch match;
            QString error;
            if (!CColumnMatch::Parse(value, &match, &error)) {
                PrintErr(QStringLiteral("quorvia-cli %1: %2").arg(command, error));
                return false;
            }
            o.matches << match;
            continue;
        }
        if (name == "--auth-passphrase" || name == "--priv-passphrase") {
            PrintErr(QStringLiteral("quorvia-cli %1: passphrases are never taken from the command "
                                    "line; set QUORVIA_AUTH_PASSPHRASE and QUORVIA_PRIV_PASSPHRASE")
                         .arg(command));
            return false;
        }
        QString snmpValue;
        QString* target = nullptr;
        if (kSnmpOptions.contains(name) && allowed.contains(name))
            target = &snmpValue;
        else if (name == "--format")
            target = &o.format;
        else if (name == "-o" || name == "--output")
            target = &o.outputFile;
        else if (name == "--save" && allowed.contains(name))
            target = &o.saveFile;
        else if (name == "--stats" && allowed.contains(name))
            target = &o.statsFile;
        else if (name == "--page-size")
            target = &o.pageSize;
        if (!target) {
            if (a.startsWith('-') && a.size() > 1) {
                PrintErr(QStringLiteral("quorvia-cli %1: unknown option '%2'").arg(command, a));
                return false;
            }
            o.positional << a;
            continue;
        }
        if (!inlineValue) {
            if (i + 1 >= args.size()) {
                PrintErr(QStringLiteral("quorvia-cli %1: %2 needs a value").arg(command, name));
                return false;
            }
            value = args.at(++i);
        }
        if (value.isEmpty()) {
            PrintErr(QStringLiteral("quorvia-cli %1: %2 needs a value").arg(command, name));
            return false;
        }
        *target = value;
        if (target == &snmpValue)
            o.snmp.insert(name, value);
    }
    if (!kFormats.contains(o.format)) {
        PrintErr(QStringLiteral("quorvia-cli %1: unknown format '%2' (%3)")
                     .arg(command, o.format, kFormats.join(", ")));
        return false;
    }
    if (!o.pageSize.isEmpty() && (o.format != "pdf" || !PdfPageSizeFromText(o.pageSize))) {
        PrintErr(QStringLiteral("quorvia-cli %1: --page-size takes A4 or Letter, with --format pdf")
                     .arg(command));
        return false;
    }
    // Refused before anything is polled, not after.
    if (o.format == "pdf" && o.outputFile.isEmpty() && isatty(fileno(stdout))) {
        PrintErr(QStringLiteral("quorvia-cli %1: a PDF is not written to a terminal; give "
                                "--output FILE or redirect the output")
                     .arg(command));
        return false;
    }
    return true;
}

// The document's table as read: member names, then one line per row, cells by tabs. Cells
// are copied from the table's bytes into the output, which is handed to `sink` in pieces, so
// a large table is never held a second time as text. False when the sink fails.
bool rawTable(const CSessionTable& doc, const std::function<bool(const QByteArray&)>& sink) {
    constexpr qsizetype kPiece = 256 * 1024;
    QByteArray out = CSessionTable::memberNames().join('\t').toLocal8Bit();
    out += '\n';
    out.reserve(kPiece + 4096);
    const QByteArray missing = QByteArrayLiteral("<missing>");
    const int rows = doc.rowCount();
    const CTextColumn* columns[CSessionTable::kTextColumns];
    for (int c = 0; c < CSessionTable::kTextColumns; ++c)
        columns[c] = &doc.textColumn(c);
    for (int row = 0; row < rows; ++row) {
        for (int c = 0; c < CSessionTable::kTextColumns; ++c) {
            const CTextColumn& col = *columns[c];
            if (c)
                out += '\t';
            QByteArrayView cell;
            if (row >= col.size())
                out += missing;
            else if (col.latin1At(row, &cell))
                AppendVisibleUtf8(out, cell);
            else
                out += VisibleText(col.at(row)).toLocal8Bit();
        }
        out += '\t';
        if (row < doc.m_cuaElapsedHours.size()) {
            char digits[12];
            const int n =
                std::snprintf(digits, sizeof digits, "%u", unsigned(doc.m_cuaElapsedHours.at(row)));
            out.append(digits, n);
        } else {
            out += missing;
        }
        out += '\n';
        if (out.size() >= kPiece) {
            if (!sink(out))
                return false;
            out.clear();
            out.reserve(kPiece + 4096);
        }
    }
    return sink(out);
}

// The list as the desktop program builds it on the completion that ends a run (or on
// opening a session file): rebuilt, sorted, logins analysed; then rendered. Nothing, after
// saying why, when it cannot be rendered.
// With --match, only the matching rows are rendered and the count goes to standard error.
std::optional<QByteArray> render(CQuorviaDoc& doc, const Options& o) {
    const auto matchStatus = [&](int matched, int total) {
        if (!o.matches.isEmpty())
            PrintErr(QStringLiteral("%1 of %2 sessions match").arg(matched).arg(total));
    };
    CSessionView view;
    view.list.InitColumns();
    view.Rebuild(doc, CListSettings::Read());
    const int listed = view.list.rowCount();
    const int matched = CColumnMatch::KeepMatching(view.list, o.matches);
    matchStatus(matched, listed);
    // The totals of a filtered report count what it shows.
    const int total = o.matches.isEmpty() ? doc.rowCount() : matched;
    const QString now = GetTime(0);
    if (o.format == "html") {
        // A page written to a file gets the chart of the last day beside it when the history
        // has anything of these units.
        QString chart, chartError;
        if (!o.outputFile.isEmpty())
            chart = WriteChartBeside(doc, o.outputFile,
                                     o.subject.isEmpty() ? doc.m_strTitle : o.subject, &chartError);
        if (!chartError.isEmpty())
            PrintErr(QStringLiteral("quorvia-cli: no chart beside the page: %1").arg(chartError));
        return HtmlReport(view.list, total, now, chart);
    }
    if (o.format == "csv")
        return CsvReport(view.list);
    if (o.format == "json")
        return JsonReport(view.list);
    if (o.format == "pdf") {
        const QString polled = o.polledAt > 0 ? RecordedText(o.polledAt) : now;
        const QString subject = o.subject.isEmpty() ? doc.m_strTitle : o.subject;
        QString error;
        // One more page with the chart of the last day when the history has these units.
        const QDateTime to = QDateTime::currentDateTime();
        QString chartError;
        const CChartData chart =
            LoadChart(CHistoryStore::FromSettings(), ChartUnits(doc), ChartGroupName(doc),
                      ChartSpanStart(ChartSpan::Day, to), to, &chartError);
        if (!chartError.isEmpty())
            PrintErr(QStringLiteral("quorvia-cli: no chart page: %1").arg(chartError));
        const QByteArray pdf =
            PdfReport(view.list, CPrintSettings::load(),
                      PdfPageSizeFromText(o.pageSize).value_or(PdfPageSize::A4),
                      ReportTitleLine(subject, polled, total), &error, PdfOrientation::Fit, &chart,
                      ChartTitle(subject, ChartSpan::Day));
        if (pdf.isEmpty()) {
            PrintErr(QStringLiteral("quorvia-cli: %1").arg(error));
            return std::nullopt;
        }
        return pdf;
    }
    return TextReport(view.list, now);
}

// Writes the output to standard output or the -o file; false after saying why.
bool writeOutput(const QByteArray& bytes, const Options& o) {
    if (o.outputFile.isEmpty()) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        return true;
    }
    QString error;
    if (!CFileTarget::write(o.outputFile, bytes, &error)) {
        PrintErr(QStringLiteral("quorvia-cli: cannot write ") + error);
        return false;
    }
    return true;
}

// Renders the list (or, raw, the table) and writes it; false after saying why. The raw table
// goes to standard output piece by piece as it is made.
bool renderAndWrite(CQuorviaDoc& doc, const Options& o) {
    if (o.format != "raw") {
        const std::optional<QByteArray> output = render(doc, o);
        return output && writeOutput(*output, o);
    }
    const CSessionTable* table = &doc;
    CSessionTable matching;
    if (!o.matches.isEmpty()) {
        matching = doc;
        const int matched = CColumnMatch::KeepMatching(matching, o.matches);
        PrintErr(QStringLiteral("%1 of %2 sessions match").arg(matched).arg(doc.rowCount()));
        table = &matching;
    }
    if (!o.outputFile.isEmpty()) {
        QByteArray whole;
        rawTable(*table, [&](const QByteArray& piece) {
            whole += piece;
            return true;
        });
        return writeOutput(whole, o);
    }
    rawTable(*table, [](const QByteArray& piece) {
        std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout);
        return true;
    });
    std::fflush(stdout);
    return true;
}

// The sessions a dry run of the automatic pass found: unit, user, time on line, rule broken.
QByteArray dryRunReport(const CRunOutcome& outcome) {
    QByteArray out;
    for (const CAutoHangUpPass::Finding& f : outcome.pass.findings)
        out += (f.alias + '\t' + f.user + '\t' + f.elapsed + '\t' + f.reason + '\n').toLocal8Bit();
    return out;
}

// The exit status of a run that was polled, the first that applies: stopped by the operator
// (4); no unit answered (3); some units of a group did not answer (9); a unit's session table
// could not be read, or a single unit's make is not read (8); a table was read in part (7).
// A group unit whose make is not read is named but fails nothing: it is known not to be read.
int exitStatus(RunKind kind, const CRunOutcome& outcome, const CQuorviaDoc& doc) {
    if (outcome.end == CRunOutcome::End::Stopped) {
        PrintErr(QStringLiteral("Stopped!"));
        return ExitStopped;
    }
    const int units = int(outcome.units.size());
    if (kind == RunKind::Group && units == 0)
        PrintErr(
            QStringLiteral("quorvia-cli: the group \"%1\" has no units").arg(doc.m_strGroupName));
    const int silent = outcome.unreachableUnits();
    if (units > 0 && silent == units)
        return ExitUnreachable;
    if (silent > 0)
        return ExitSomeUnreachable;
    if (outcome.unitsRead(ReadState::Failed))
        return ExitTableFailed;
    if (kind == RunKind::Unit && !outcome.problems().isEmpty())
        return ExitTableFailed;
    if (outcome.unitsRead(ReadState::Incomplete))
        return ExitIncomplete;
    return ExitOk;
}

// One run, with its progress on standard error; the exit status follows from how it ended.
// `after` runs once the run is over (not when the groups file could not be read); the
// outcome goes to *ran when asked.
int collect(CliContext& ctx, RunKind kind, const Options& opt, CHostParams& hp, CQuorviaDoc& doc,
            const std::function<int()>& after = {}, CRunOutcome* ran = nullptr) {
    const bool terminal = isatty(fileno(stderr));
    if (!opt.statsFile.isEmpty()) {
        doc.m_bCKLog = 1;
        doc.m_strLogFileName = opt.statsFile;
    }
    CRunController run(&hp, &doc);
    CRunController::Options runOptions;
    runOptions.dryRun = opt.dryRun;
    runOptions.autoHangUp = opt.autoHangup || opt.dryRun;
    QEventLoop loop;
    QObject::connect(&run, &CRunController::status, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
    });
    QObject::connect(&run, &CRunController::identification, &loop, [&](const QString& text) {
        if (ctx.verbose)
            PrintErr(text);
    });
    QObject::connect(&run, &CRunController::unitStarted, &loop,
                     [&](const QString& alias, const QString& host, int number, int total) {
                         if (terminal || ctx.verbose)
                             PrintErr(QStringLiteral("[%1/%2] Reading %3 (%4)")
                                          .arg(number)
                                          .arg(total)
                                          .arg(alias, host));
                     });
    QObject::connect(&run, &CRunController::finished, &loop, &QEventLoop::quit);

    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    struct sigaction old {};
    if (!opt.finishRunOnSignal)
        sigaction(SIGINT, &sa, &old);
    g_running = &run;
    if (run.start(kind, runOptions))
        loop.exec();
    g_running = nullptr;
    if (!opt.finishRunOnSignal)
        sigaction(SIGINT, &old, nullptr);
    const CRunOutcome outcome = run.outcome();
    if (ran)
        *ran = outcome;
    const bool groupsFileFailed = outcome.end == CRunOutcome::End::GroupsFileUnreadable;
    const bool unknownGroup = outcome.end == CRunOutcome::End::UnknownGroup;
    const int afterResult = after && !groupsFileFailed && !unknownGroup ? after() : ExitOk;

    if (groupsFileFailed) {
        if (!outcome.message.isEmpty())
            CMessageBox::show(outcome.message, CMessageBox::Exclamation);
        PrintErr(
            QStringLiteral("quorvia-cli: cannot read the groups file %1").arg(ConfigFilePath()));
        return ExitGroupsFile;
    }
    if (unknownGroup) {
        PrintErr(QStringLiteral("quorvia-cli: the groups file %1 has no group \"%2\"")
                     .arg(ConfigFilePath(), VisibleText(doc.m_strGroupName)));
        return ExitGroupsFile;
    }
    if (!opt.saveFile.isEmpty() && !doc.SaveFile(opt.saveFile)) {
        PrintErr(
            QStringLiteral("quorvia-cli: cannot save %1: %2").arg(opt.saveFile, doc.m_strError));
        return ExitFailure;
    }
    const bool written = opt.dryRun || after
                             ? writeOutput(opt.dryRun ? dryRunReport(outcome) : QByteArray(), opt)
                             : renderAndWrite(doc, opt);
    if (!written)
        return ExitFailure;
    if (!outcome.statLogError.isEmpty()) {
        PrintErr(QStringLiteral("quorvia-cli: cannot write the statistics log ") +
                 outcome.statLogError);
        return ExitFailure;
    }
    if (afterResult != ExitOk)
        return afterResult;
    // Every unit that gave no sessions or not all of them is named, whatever else the run
    // says and whatever -v says.
    for (const QString& line : outcome.problems())
        PrintErr(line);
    for (const CRunOutcome::Unit& u : outcome.units)
        if (u.read != ReadState::Complete)
            PrintErr(VisibleText(u.readText));
    return exitStatus(kind, outcome, doc);
}

// With --history, what the run saw goes into the session history, written before the command
// ends. A run that never got to its units keeps nothing. A history that cannot be written
// turns a successful run into a failed one (1).
int keepInHistory(const Options& opt, const CQuorviaDoc& doc, const CRunOutcome& outcome,
                  int result) {
    if (!opt.history || outcome.end == CRunOutcome::End::GroupsFileUnreadable ||
        outcome.end == CRunOutcome::End::UnknownGroup)
        return result;
    CCliHistory history(doc.m_strTitle);
    history.record(CPollSnapshot::Take(doc, outcome));
    history.finish();
    const bool failed = !history.takeProblems().isEmpty();
    return failed && (result == ExitOk || result == ExitSomeUnreachable) ? ExitFailure : result;
}

// Points the host parameters and the document at one unit (HOST COMMUNITY) or at a group of
// the groups file; false when the unit's host cannot be used.
// A single unit's SNMP options given with a group: its units are asked as the groups file says.
bool refuseSnmpWithGroup(const QString& command, const Options& o, const QString& group) {
    if (group.isEmpty() || o.snmp.isEmpty())
        return false;
    PrintErr(QStringLiteral("quorvia-cli %1: %2 is for a single unit; the units of a group are "
                            "asked as the groups file says")
                 .arg(command, o.snmp.firstKey()));
    return true;
}

// How many arguments name a single unit: HOST COMMUNITY, or HOST alone for SNMPv3.
qsizetype unitArguments(const CSnmpCredentials& snmp) {
    return snmp.isV3() ? 1 : 2;
}

bool AimAt(CHostParams& hp, CQuorviaDoc& doc, const QStringList& positional, const QString& group,
           const CSnmpCredentials& snmp) {
    if (group.isEmpty()) {
        if (!SetUnit(hp, positional.at(0), snmp.isV3() ? QString() : positional.at(1), snmp))
            return false;
        doc.m_strTitle = positional.at(0);
        return true;
    }
    hp.readSnmpSettings();
    CHostParams::Fields f = hp.get();
    f.groupName = group;
    hp.set(f);
    doc.m_strTitle = group;
    doc.m_bMulti = 1;
    return true;
}

} // namespace

bool TakeSnmpOptions(const QString& command, QStringList& args, CSnmpCredentials* out) {
    Options o;
    for (qsizetype i = 0; i < args.size();) {
        const QString a = args.at(i);
        const QString name = a.startsWith("--") && a.contains('=') ? a.section('=', 0, 0) : a;
        if (name == "--auth-passphrase" || name == "--priv-passphrase") {
            PrintErr(QStringLiteral("quorvia-cli %1: passphrases are never taken from the command "
                                    "line; set QUORVIA_AUTH_PASSPHRASE and QUORVIA_PRIV_PASSPHRASE")
                         .arg(command));
            return false;
        }
        if (!kSnmpOptions.contains(name)) {
            ++i;
            continue;
        }
        const bool inlineValue = name != a;
        const QString value = inlineValue ? a.section('=', 1) : args.value(i + 1);
        if (value.isEmpty() || (!inlineValue && i + 1 >= args.size())) {
            PrintErr(QStringLiteral("quorvia-cli %1: %2 needs a value").arg(command, name));
            return false;
        }
        o.snmp.insert(name, value);
        args.remove(i, inlineValue ? 1 : 2);
    }
    return snmpCredentials(command, o, out);
}

int PollUnits(CliContext& ctx, const QString& command, const QStringList& args,
              const QString& group, const QString& usage, CQuorviaDoc& doc, CRunOutcome* outcome,
              const std::function<int()>& ready) {
    Options opt;
    CSnmpCredentials snmp;
    if (!parseOptions(command, args, kSnmpOptions, opt) ||
        refuseSnmpWithGroup(command, opt, group) || !snmpCredentials(command, opt, &snmp))
        return ExitUsage;
    const qsizetype unitArgs = group.isEmpty() ? unitArguments(snmp) : 0;
    if (opt.positional.size() != unitArgs) {
        PrintErr(usage);
        return ExitUsage;
    }
    if (unitArgs == 2 && !TakeSecret(opt.positional[1], "QUORVIA_COMMUNITY", "community"))
        return ExitUsage;
    if (ready) {
        if (const int status = ready(); status != ExitOk)
            return status;
    }
    CHostParams hp;
    if (!AimAt(hp, doc, opt.positional, group, snmp))
        return ExitUnreachable;
    if (doc.m_bMulti)
        doc.m_nInitColumns = 1;
    else
        doc.ClearDataArrays();
    // The command prints its own result: the list is not printed.
    return collect(
        ctx, doc.m_bMulti ? RunKind::Group : RunKind::Unit, opt, hp, doc,
        [] { return int(ExitOk); }, outcome);
}

int RunView(CliContext& ctx) {
    Options opt;
    if (!parseOptions("view", ctx.args,
                      QStringList{"--save", "--stats", "--match", "--history"} + kSnmpOptions, opt))
        return ExitUsage;
    CSnmpCredentials snmp;
    if (!snmpCredentials("view", opt, &snmp))
        return ExitUsage;
    // An SNMPv3 unit has a user in place of the community.
    if (opt.positional.size() != unitArguments(snmp)) {
        PrintErr("Usage: quorvia-cli view HOST COMMUNITY [--format F] [-o FILE] [--page-size "
                 "SIZE] [--save FILE.quor] [--stats FILE] [--match COLUMN=REGEX]... "
                 "[--snmp-version 1|2c]\n"
                 "       quorvia-cli view HOST --snmp-version 3 --security-name NAME "
                 "[--security-level L] [--auth-protocol P] [--priv-protocol P] [--context C] "
                 "[OPTIONS]");
        return ExitUsage;
    }
    if (!snmp.isV3() && !TakeSecret(opt.positional[1], "QUORVIA_COMMUNITY", "community"))
        return ExitUsage;
    CHostParams hp;
    if (!SetUnit(hp, opt.positional.at(0), snmp.isV3() ? QString() : opt.positional.at(1), snmp))
        return ExitUnreachable;
    CQuorviaDoc doc;
    doc.m_strTitle = opt.positional.at(0);
    doc.m_bMulti = 0;
    doc.ClearDataArrays();
    CRunOutcome outcome;
    const int result = collect(ctx, RunKind::Unit, opt, hp, doc, {}, &outcome);
    return keepInHistory(opt, doc, outcome, result);
}

int RunGroup(CliContext& ctx) {
    Options opt;
    if (!parseOptions("group", ctx.args,
                      {"--save", "--stats", "--auto-hangup", "--dry-run", "--match", "--history"},
                      opt))
        return ExitUsage;
    if (opt.positional.size() != 1) {
        PrintErr("Usage: quorvia-cli group NAME [--format F] [-o FILE] [--page-size SIZE] "
                 "[--save FILE.quor] [--stats FILE] [--auto-hangup [--dry-run]] "
                 "[--match COLUMN=REGEX]...");
        return ExitUsage;
    }
    CHostParams hp;
    hp.readSnmpSettings();
    CHostParams::Fields f = hp.get();
    f.groupName = opt.positional.at(0);
    hp.set(f);
    CQuorviaDoc doc;
    doc.m_strTitle = f.groupName;
    doc.m_bMulti = 1;
    doc.m_nInitColumns = 1; // the list of a group has the "Alias" column
    CRunOutcome outcome;
    const int result = collect(ctx, RunKind::Group, opt, hp, doc, {}, &outcome);
    return keepInHistory(opt, doc, outcome, result);
}

int RunShow(CliContext& ctx) {
    Options opt;
    if (!parseOptions("show", ctx.args, {"--match"}, opt))
        return ExitUsage;
    if (opt.positional.size() != 1) {
        PrintErr("Usage: quorvia-cli show FILE.quor [--format F] [-o FILE] [--page-size SIZE] "
                 "[--match COLUMN=REGEX]...");
        return ExitUsage;
    }
    const QString file = opt.positional.at(0);
    CQuorviaDoc doc;
    if (!doc.LoadFile(file)) {
        PrintErr(QStringLiteral("quorvia-cli: cannot read the session file %1: %2")
                     .arg(file, doc.m_strError));
        return ExitSessionFile;
    }
    // As a window does when it shows a file just opened: a group's list has "Alias".
    if (doc.m_bMulti)
        doc.m_nInitColumns = 1;
    doc.m_strTitle = file;
    // A session file keeps no time of its poll: it was saved right after it.
    opt.subject = doc.m_bMulti ? doc.m_strGroupName : doc.m_strHost;
    opt.polledAt = QFileInfo(file).lastModified().toSecsSinceEpoch();
    return renderAndWrite(doc, opt) ? ExitOk : ExitFailure;
}

int RunHangup(CliContext& ctx) {
    Options opt;
    QStringList args = ctx.args;
    QString group, password, dynAuthPort, dynAuthAttributes, nasIp;
    // --group NAME, --password PASS[:PORT] and a single unit's RADIUS side are this command's
    // own.
    for (int i = 0; i < args.size();) {
        const QString a = args.at(i);
        QString* target = a == "--group"                ? &group
                          : a == "--password"           ? &password
                          : a == "--dynauth-port"       ? &dynAuthPort
                          : a == "--dynauth-attributes" ? &dynAuthAttributes
                          : a == "--nas-ip"             ? &nasIp
                                                        : nullptr;
        if (!target) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) {
            PrintErr(QStringLiteral("quorvia-cli hangup: %1 needs a value").arg(a));
            return ExitUsage;
        }
        *target = args.at(i + 1);
        args.remove(i, 2);
    }
    CSnmpCredentials snmp;
    if (!parseOptions("hangup", args, kSnmpOptions, opt) ||
        refuseSnmpWithGroup("hangup", opt, group) || !snmpCredentials("hangup", opt, &snmp))
        return ExitUsage;
    const qsizetype unitArgs = group.isEmpty() ? unitArguments(snmp) : 0;
    if (opt.positional.size() < unitArgs + 1) {
        PrintErr("Usage: quorvia-cli hangup HOST COMMUNITY USER... [--password PASS[:PORT]] "
                 "[--snmp-version 1|2c] [DISCONNECT OPTIONS]\n"
                 "       quorvia-cli hangup HOST USER... --snmp-version 3 --security-name NAME "
                 "[SNMPv3 OPTIONS] [DISCONNECT OPTIONS]\n"
                 "       quorvia-cli hangup --group NAME USER...\n"
                 "Disconnect options (a single HOST; group units take theirs from the groups "
                 "file):\n"
                 "  --dynauth-port N           hang up by RADIUS Disconnect-Request to port N "
                 "of HOST;\n"
                 "                             the secret is read from $QUORVIA_DYNAUTH_SECRET "
                 "or standard input\n"
                 "  --dynauth-attributes A,..  what names the session: User-Name, "
                 "Acct-Session-Id,\n"
                 "                             Framed-IP-Address, NAS-IP-Address (default: "
                 "all four)\n"
                 "  --nas-ip ADDR              the NAS-IP-Address to send (default: HOST's "
                 "address)");
        return ExitUsage;
    }
    // A single unit's hang-up by Disconnect-Request, from the options.
    CRadiusUnit radius;
    if (!group.isEmpty() &&
        !(dynAuthPort.isEmpty() && dynAuthAttributes.isEmpty() && nasIp.isEmpty())) {
        PrintErr("quorvia-cli hangup: --dynauth-port, --dynauth-attributes and --nas-ip are for a "
                 "single HOST; group units take theirs from the groups file");
        return ExitUsage;
    }
    if (!dynAuthAttributes.isEmpty() && dynAuthPort.isEmpty()) {
        PrintErr("quorvia-cli hangup: --dynauth-attributes needs --dynauth-port");
        return ExitUsage;
    }
    if (!nasIp.isEmpty()) {
        // Read as the groups file reads its Nasip line.
        if (ReadRadiusConfigLine(u"nasip", nasIp, false, QString(), radius) != 1) {
            PrintErr(
                QStringLiteral("quorvia-cli hangup: --nas-ip %1 is no IPv4 address").arg(nasIp));
            return ExitUsage;
        }
    }
    if (!dynAuthPort.isEmpty()) {
        radius.disconnect = true;
        if (ReadRadiusConfigLine(u"dynauthport", dynAuthPort, false, QString(), radius) != 1) {
            PrintErr(QStringLiteral("quorvia-cli hangup: --dynauth-port %1 is no port number")
                         .arg(dynAuthPort));
            return ExitUsage;
        }
        if (!dynAuthAttributes.isEmpty() &&
            ReadRadiusConfigLine(u"dynauthattributes", dynAuthAttributes, false, QString(),
                                 radius) != 1) {
            PrintErr(QStringLiteral("quorvia-cli hangup: --dynauth-attributes takes "
                                    "comma-separated names of: %1")
                         .arg(CRadiusUnit::DefaultAttributes().join(u',')));
            return ExitUsage;
        }
    }
    // The community first, then the password: the order of their lines on standard input.
    if (unitArgs == 2 && !TakeSecret(opt.positional[1], "QUORVIA_COMMUNITY", "community"))
        return ExitUsage;
    if (!TakeSecret(password, "QUORVIA_PASSWORD", "PortMaster password"))
        return ExitUsage;
    // The secret never comes from the command line, where other users could read it.
    if (radius.disconnect) {
        radius.secret = QStringLiteral("-");
        if (!TakeSecret(radius.secret, "QUORVIA_DYNAUTH_SECRET", "dynamic-authorization secret"))
            return ExitUsage;
    }
    const QStringList users = opt.positional.mid(unitArgs);
    CHostParams hp;
    CQuorviaDoc doc;
    if (!AimAt(hp, doc, opt.positional, group, snmp))
        return ExitUnreachable;
    const bool multi = doc.m_bMulti;
    // Every session of the named users, on the unit that carries it.
    const auto hangUp = [&]() {
        int failures = 0, matched = 0;
        const CHostParams::Fields f = hp.get();
        CSessionHangUp operation;
        operation.timeoutMs = DecimalTextToInt(f.timeout);
        operation.retries = DecimalTextToInt(f.retries);
        operation.status = [&](const QString& text) {
            if (ctx.verbose)
                PrintErr(text);
        };
        operation.debugLog = [](const QString& line) { CAutoHangUpPass::DebugLogNow(line); };
        for (int row = 0; row < doc.rowCount(); ++row) {
            const CSessionRowView r = doc.row(row);
            const QString user = r.username().trimmed();
            bool named = false;
            for (const QString& u : users)
                named = named || user.compare(u.trimmed(), Qt::CaseInsensitive) == 0;
            if (!named)
                continue;
            ++matched;
            QString host = f.polledAddress, credentials = password;
            CSnmpCredentials unitSnmp = f.snmp;
            unitSnmp.community = f.community;
            CRadiusUnit unitRadius = radius;
            if (multi) {
                const CPolledUnit* u = doc.polledUnit(r.alias());
                host = u ? u->address : QString();
                unitSnmp = u ? u->snmp : CSnmpCredentials();
                unitSnmp.community = u ? u->community : QString();
                credentials = u ? u->password : QString();
                unitRadius = u ? u->radius : CRadiusUnit();
            }
            CSessionHangUp::Row texts;
            texts.user = r.username();
            texts.session = r.session();
            texts.modem = r.modem();
            texts.service = r.service();
            texts.ip = r.ipAddress();
            const int ok = host.isEmpty() ? 0
                                          : operation.HangUpSession(texts, host, unitSnmp,
                                                                    credentials, unitRadius);
            failures += ok ? 0 : 1;
            // Why a Disconnect-Request did not end the session is told whatever the verbosity.
            if (!ok && unitRadius.disconnect && !ctx.verbose &&
                !operation.m_strDynAuthError.isEmpty())
                PrintErr(QStringLiteral("quorvia-cli hangup: %1: %2")
                             .arg(user, operation.m_strDynAuthError));
            PrintOut((multi ? r.alias() + '\t' : QString()) + user + '\t' + texts.session + '\t' +
                     texts.modem + '\t' +
                     (ok ? QStringLiteral("Hung up") : QStringLiteral("Hang-up Error")));
        }
        if (matched == 0)
            PrintErr(QStringLiteral("quorvia-cli hangup: no session of %1").arg(users.join(", ")));
        return failures || matched == 0 ? ExitFailure : ExitOk;
    };
    return collect(ctx, multi ? RunKind::Group : RunKind::Unit, opt, hp, doc, hangUp);
}

int RunMailTest(CliContext& ctx) {
    if (!ctx.args.isEmpty()) {
        PrintErr("Usage: quorvia-cli mail-test");
        return ExitUsage;
    }
    if (!GenerateTestMail(Value(Setting::AutoHangupWarnFile))) {
        PrintErr(QStringLiteral("quorvia-cli: the mail server %1 cannot be connected")
                     .arg(Value(Setting::MailSMTP)));
        return ExitFailure;
    }
    PrintOut(QStringLiteral("Test message sent to %1").arg(Value(Setting::MailAdmin)));
    return ExitOk;
}

namespace {

// SIGINT and SIGTERM end the watch once the run under way has written its files; a second
// one ends it at once.
std::atomic<int> g_endWatch{0};

void onEndWatch(int) {
    if (g_endWatch.fetch_add(1) >= 1)
        _exit(130);
}

// True when the section holds refresh options of its own.
bool hasRefreshSection(const QString& section) {
    for (const char* key : {"AutoRefreshSecs", "CKHtml", "CKText", "CKLog", "HTMLFileName",
                            "TextFileName", "LogFileName", "AutoHangup", "EmailText", "EmailHTML",
                            "IncLogs", "Overwrite", "SesLimit"})
        if (!GetProfileString(section, QString::fromLatin1(key)).isEmpty())
            return true;
    return false;
}

// Waits until the given time, or until a signal asks the watch to end.
void waitUntil(qint64 msSinceEpoch) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (g_endWatch.load() > 0 || QDateTime::currentMSecsSinceEpoch() >= msSinceEpoch)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
}

} // namespace

int RunWatch(CliContext& ctx) {
    const char* usage = "Usage: quorvia-cli watch (HOST COMMUNITY | HOST --snmp-version 3 ... | "
                        "--group NAME) [--every SECS] [--count N] [--section NAME] "
                        "[--metrics FILE] [--format F] [-o FILE] [--match COLUMN=REGEX]... "
                        "[SNMP OPTIONS]";
    QStringList args = ctx.args;
    QString group, section, metricsFile, every, count;
    // The watcher's own options; the rest are those of view and group.
    for (int i = 0; i < args.size();) {
        const QString a = args.at(i);
        QString* target = a == "--group"     ? &group
                          : a == "--section" ? &section
                          : a == "--metrics" ? &metricsFile
                          : a == "--every"   ? &every
                          : a == "--count"   ? &count
                                             : nullptr;
        if (!target) {
            ++i;
            continue;
        }
        if (i + 1 >= args.size() || args.at(i + 1).isEmpty()) {
            PrintErr(QStringLiteral("quorvia-cli watch: %1 needs a value").arg(a));
            return ExitUsage;
        }
        *target = args.at(i + 1);
        args.remove(i, 2);
    }
    Options opt;
    CSnmpCredentials snmp;
    if (!parseOptions("watch", args, QStringList{"--match"} + kSnmpOptions, opt) ||
        refuseSnmpWithGroup("watch", opt, group) || !snmpCredentials("watch", opt, &snmp))
        return ExitUsage;
    if (opt.format == "pdf") {
        PrintErr("quorvia-cli watch: the pdf format is not offered here");
        return ExitUsage;
    }
    const qsizetype unitArgs = group.isEmpty() ? unitArguments(snmp) : 0;
    if (opt.positional.size() != unitArgs) {
        PrintErr(QString::fromLatin1(usage));
        return ExitUsage;
    }
    if (unitArgs == 2 && !TakeSecret(opt.positional[1], "QUORVIA_COMMUNITY", "community"))
        return ExitUsage;
    bool ok = true;
    const int runs = count.isEmpty() ? 0 : count.toInt(&ok);
    if (!ok || runs < 0) {
        PrintErr("quorvia-cli watch: --count takes a whole number of runs (0: until stopped)");
        return ExitUsage;
    }
    if (section.isEmpty())
        section = !group.isEmpty() && hasRefreshSection(group) ? group : QStringLiteral("Refresh");
    const CRefreshOptions refresh = CRefreshOptions::Read(section);
    const int seconds = every.isEmpty() ? refresh.autoRefreshSecs : every.toInt(&ok);
    if (!ok || seconds < 1 || seconds > 86500) {
        PrintErr("quorvia-cli watch: --every takes 1 to 86500 seconds");
        return ExitUsage;
    }

    CHostParams hp;
    CQuorviaDoc doc;
    if (!AimAt(hp, doc, opt.positional, group, snmp))
        return ExitUnreachable;
    if (doc.m_bMulti)
        doc.m_nInitColumns = 1;
    refresh.ApplyTo(doc);
    const QString textBaseName = doc.m_strTextFileName;
    opt.autoHangup = refresh.autoHangup != 0;
    opt.finishRunOnSignal = true;

    struct sigaction sa {};
    sa.sa_handler = onEndWatch;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);

    const RunKind kind = group.isEmpty() ? RunKind::Unit : RunKind::Group;
    // As a refreshing window does, every run is kept in the session history.
    std::optional<CCliHistory> history;
    if (Value(Setting::HistRecord) != 0)
        history.emplace(doc.m_strTitle);
    const CAccountingConfig accountingConfig = CAccountingConfig::Read();
    const qint64 intervalMs = qint64(seconds) * 1000;
    int result = ExitOk;
    qint64 nextStart = QDateTime::currentMSecsSinceEpoch();
    for (int run = 1; runs == 0 || run <= runs; ++run) {
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        QElapsedTimer clock;
        clock.start();
        if (!doc.m_bMulti)
            doc.ClearDataArrays();
        // Text and HTML exports and the statistics line follow the section's switches.
        CRunOutcome outcome;
        result = collect(ctx, kind, opt, hp, doc, {}, &outcome);
        const bool reachedUnits = outcome.end != CRunOutcome::End::GroupsFileUnreadable &&
                                  outcome.end != CRunOutcome::End::UnknownGroup;
        if (history && reachedUnits)
            history->record(CPollSnapshot::Take(doc, outcome));
        // With an accounting database, the units read whole are checked against it: the
        // exports mark the sessions without an open record, the metrics count the ghosts.
        std::optional<CGhostReport> accounting;
        if (accountingConfig.isSet() && reachedUnits)
            accounting = CheckAccounting(CPollSnapshot::Take(doc, outcome),
                                         doc.m_bMulti ? RadiusUnitsOf(doc, doc.m_strGroupName)
                                                      : QHash<QString, CRadiusUnit>(),
                                         accountingConfig);
        QStringList problems;
        // A run that never got to its units writes no exports: they would say nobody is on.
        if (outcome.end != CRunOutcome::End::GroupsFileUnreadable &&
            outcome.end != CRunOutcome::End::UnknownGroup) {
            CSessionView view;
            view.list.InitColumns();
            if (accounting)
                view.marks = accounting->marks();
            view.Rebuild(doc, CListSettings::Read());
            const CRefreshExports written =
                CRefreshExports::Write(view.list, doc, textBaseName, refresh.incLogs);
            problems = written.problems +
                       written.Mail(doc.m_bEmailHTML != 0, doc.m_bEmailText != 0, doc.m_strTitle);
        }
        const int hungUp = outcome.pass.hungUp;
        // Units that did not answer while others did leave the run whole for what it could
        // read: the status line counts them, and the run is not a failed one. The watch still
        // ends with the status group would give.
        if (!problems.isEmpty() && (result == ExitOk || result == ExitSomeUnreachable))
            result = ExitFailure;
        const bool failed = result != ExitOk && result != ExitSomeUnreachable;
        const int down = outcome.unreachableUnits();
        QString line = QStringLiteral("%1 run %2: %3 sessions, %4 units")
                           .arg(GetTime(1))
                           .arg(run)
                           .arg(doc.rowCount())
                           .arg(outcome.units.size());
        if (down)
            line += QStringLiteral(" (%1 unreachable)").arg(down);
        if (hungUp)
            line += QStringLiteral(", %1 hung up").arg(hungUp);
        line += QStringLiteral(", %1 ms").arg(clock.elapsed());
        if (failed)
            line += QStringLiteral(", exit status %1").arg(result);
        PrintErr(line);
        if (accounting && !accounting->ok())
            PrintErr(QStringLiteral("quorvia-cli watch: ") + accounting->error);
        for (const QString& p : problems)
            PrintErr(QStringLiteral("quorvia-cli watch: ") + p);
        if (!metricsFile.isEmpty()) {
            CWatchMetrics m;
            m.group = group;
            m.units = doc.m_unitPolls;
            m.sessions = doc.rowCount();
            m.hungUp = hungUp;
            m.runMs = clock.elapsed();
            m.finished = QDateTime::currentDateTime();
            m.runs = run;
            m.lastRunOk = !failed;
            // The run's record written first, so the count is the one after this run.
            if (history)
                m.flappingUsers = history->flappingNow();
            if (accounting) {
                m.accountingChecked = true;
                m.accountingOk = accounting->ok();
                for (const CCheckedUnit& c : accounting->checked)
                    m.accounting.append({c.alias, c.host, c.ghosts, c.unaccounted});
            }
            QString why;
            if (!CFileTarget::write(metricsFile, m.Text(), &why))
                PrintErr(QStringLiteral("quorvia-cli watch: cannot write the metrics ") + why);
        }
        if (g_endWatch.load() > 0 || (runs != 0 && run >= runs))
            break;
        // A run longer than the interval makes the next one start at the next whole interval,
        // as a window's refresh does.
        nextStart = started + intervalMs;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        while (nextStart < now)
            nextStart += intervalMs;
        waitUntil(nextStart);
        if (g_endWatch.load() > 0)
            break;
    }
    return result;
}
