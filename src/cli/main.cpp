#include "CliCommon.h"

#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "app/HostParams.h"
#include "collect/GetInfoThread.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

const char* const kUsage =
    "Usage: quorvia-cli [GLOBAL OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "Reads the user sessions of dial-up and PPP remote access servers over SNMPv1.\n"
    "\n"
    "Commands:\n"
    "  sysinfo HOST COMMUNITY   print a unit's system information and its make\n"
    "  view HOST COMMUNITY      poll one unit and print its sessions\n"
    "  group NAME               poll the units of a group of the groups file\n"
    "  show FILE.quor           print the sessions of a session file\n"
    "  hangup HOST COMMUNITY USER...   hang up every session of the named users\n"
    "                           (--password PASS[:PORT] for PortMaster units;\n"
    "                           --group NAME USER... over the units of a group)\n"
    "  mail-test                send the test message to the administrator\n"
    "  watch (HOST COMMUNITY | --group NAME)   poll again and again, as a refreshing window\n"
    "                           does: the list each run, the exports, statistics line, mail\n"
    "                           and automatic hang-up that the refresh options ask for\n"
    "\n"
    "Options of view, group and show:\n"
    "  --format F               text (default: the text export of the list, sorted and\n"
    "                           with logins analysed), html (the HTML export), csv, json,\n"
    "                           pdf (the list as printed, with the \"Printer\" settings;\n"
    "                           never written to a terminal), or raw (the session table as\n"
    "                           read: member names, then one line per row, cells separated\n"
    "                           by tabs; a missing cell shows as <missing>)\n"
    "  -o, --output FILE        write to FILE instead of standard output\n"
    "  --page-size SIZE         paper of the pdf format: A4 (default) or Letter\n"
    "  --match COLUMN=REGEX     print only the rows whose COLUMN (a column title such as\n"
    "                           \"IP Address\", or its key such as IpAddress) contains a\n"
    "                           match of REGEX; repeatable, all must match; the count of\n"
    "                           matching rows goes to standard error\n"
    "Options of view and group:\n"
    "  --save FILE.quor         also write the session file\n"
    "  --stats FILE             append the run's statistics line to the day's file of FILE\n"
    "Options of group:\n"
    "  --auto-hangup            run the automatic hang-up pass (Hangup.cfg) after the poll\n"
    "  --dry-run                print the sessions the pass would hang up and the rule\n"
    "                           each breaks; no unit is touched and no mail sent\n"
    "  Ctrl+C stops the run; the rows read so far are printed.\n"
    "Options of watch (and --format, -o, --match as for view):\n"
    "  --every SECS             seconds from the start of one run to the next (default:\n"
    "                           the section's AutoRefreshSecs)\n"
    "  --count N                end after N runs (default 0: until stopped)\n"
    "  --section NAME           refresh options to use (default: the group's own section\n"
    "                           when it has one, else \"Refresh\")\n"
    "  --metrics FILE           after every run, replace FILE with the run's figures in the\n"
    "                           Prometheus text format\n"
    "  One status line per run goes to standard error. SIGINT or SIGTERM ends the watch\n"
    "  after the run under way has written its files; the exit status is the last run's.\n"
    "\n"
    "HOST is a name or a dotted IPv4 address, optionally followed by :PORT (default 161).\n"
    "\n"
    "Global options:\n"
    "  --settings FILE   settings file to use (else $QUORVIA_SETTINGS, else the user's)\n"
    "  --home DIR        program directory with Quorvia.cfg and the other files\n"
    "                    (else $QUORVIA_HOME, else the user's config directory)\n"
    "  -v, --verbose     write every status text to standard error as it is shown\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "\n"
    "Exit status: 0 success, 1 failure, 2 usage error, 3 unit (or every unit of the group)\n"
    "unreachable, 4 stopped, 5 groups file unreadable, 6 session file unreadable,\n"
    "7 a session table read only in part, 8 a unit answered but its session table could\n"
    "not be read.\n";

} // namespace

void PrintOut(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintErr(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool SetUnit(CHostParams& hostParams, const QString& host, const QString& community) {
    hostParams.readSnmpSettings();
    CHostParams::Fields f = hostParams.get();
    f.host = host;
    f.community = community;
    f.polledAddress = CGetInfoThread::ResolveIP(host);
    if (f.polledAddress == QLatin1String("NONE")) {
        PrintErr("Host Not defined in DNS");
        return false;
    }
    hostParams.set(f);
    return true;
}

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    CFileTarget::ignoreFileSizeSignal();
    QCoreApplication::setApplicationName("quorvia-cli");
    QCoreApplication::setApplicationVersion(QUORVIA_VERSION);

    QStringList args = app->arguments().mid(1);
    QString error;
    if (!CAppPaths::applyGlobalOptions(args, &error)) {
        PrintErr("quorvia-cli: " + error);
        return ExitUsage;
    }
    CliContext ctx;
    for (int i = 0; i < args.size();) {
        const QString& a = args.at(i);
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
            return ExitOk;
        }
        if (a == "--version") {
            PrintOut(QStringLiteral("quorvia-cli %1").arg(QUORVIA_VERSION));
            return ExitOk;
        }
        if (a == "-v" || a == "--verbose") {
            ctx.verbose = true;
            args.removeAt(i);
            continue;
        }
        ++i;
    }
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    const QString command = args.takeFirst();
    ctx.args = args;
    if (command == "sysinfo")
        return RunSysinfo(ctx);
    if (command == "view")
        return RunView(ctx);
    if (command == "group")
        return RunGroup(ctx);
    if (command == "show")
        return RunShow(ctx);
    if (command == "hangup")
        return RunHangup(ctx);
    if (command == "watch")
        return RunWatch(ctx);
    if (command == "mail-test")
        return RunMailTest(ctx);
    PrintErr(QStringLiteral("quorvia-cli: unknown command '%1' (see --help)").arg(command));
    return ExitUsage;
}
