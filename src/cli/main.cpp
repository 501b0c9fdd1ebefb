/*
 * Starts the command line program: it takes the options that apply to every command off the
 * argument list, then hands the rest to the function of the named command, whose return value
 * becomes the exit status. Help requests are answered here from fixed texts, before any command
 * runs. The print functions and SetUnit serve the commands, which use them to write lines and to
 * prepare the unit they ask. A command is known in three separate places, the general usage text,
 * the help table and the comparisons in main, and nothing checks that these agree.
 */
#include "CliCommon.h"

#include "app/AppPaths.h"
#include "app/FileTarget.h"
#include "app/HostParams.h"
#include "collect/HostLookup.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Written with fputs as it stands, so it must end in its own newline. main sends it to standard
// output when help was asked for and to standard error when no command was given. An unknown
// command name followed by --help gets it too, because commandHelp finds no entry. The options and
// exit statuses described here are repeated in the tables below, so a change of meaning has to be
// made in both.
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
    "  who IP [--at TIME]       the users that had the address at that time (default now),\n"
    "                           from the session history\n"
    "  history USER [--since TIME]   the user's sessions in the session history\n"
    "  ghosts (HOST COMMUNITY | --group NAME)   poll, then compare the sessions with the\n"
    "                           open records of the RADIUS accounting database: ghosts and\n"
    "                           unaccounted sessions (--close sends each ghost's Stop)\n"
    "\n"
    "quorvia-cli COMMAND --help describes one command and its options.\n"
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
    "  --history                keep the run in the session history (section History)\n"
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
    "A community or password written on the command line is visible to every user of the\n"
    "machine (ps, /proc/PID/cmdline): give it as \"-\". COMMUNITY \"-\" is taken from\n"
    "$QUORVIA_COMMUNITY when set, else read as one line of standard input (without echo on\n"
    "a terminal); --password - likewise from $QUORVIA_PASSWORD or the next line.\n"
    "A unit that does not answer is named on standard error: \"HOST: no answer (check the\n"
    "address and the community)\" for one unit, \"ALIAS (HOST): no answer\" in a group.\n"
    "\n"
    "Global options:\n"
    "  --settings FILE   settings file to use (else $QUORVIA_SETTINGS, else the user's)\n"
    "  --home DIR        program directory with Quorvia.cfg and the other files\n"
    "                    (else $QUORVIA_HOME, else the user's config directory)\n"
    "  -v, --verbose     write every status text to standard error as it is shown\n"
    "  -h, --help        show this help (after a command: that command's help)\n"
    "  --version         show the version\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  failure (a file could not be written, a hang-up or the test mail failed)\n"
    "  2  usage error\n"
    "  3  the unit (or every unit of the group) did not answer\n"
    "  4  stopped (Ctrl+C)\n"
    "  5  the groups file cannot be read, or holds no group of that name\n"
    "  6  the session file cannot be read\n"
    "  7  a unit's session table was read only in part\n"
    "  8  a unit answered but its session table could not be read, or the make of the\n"
    "     one unit asked is not read (3Com, or not recognised)\n"
    "  9  some units of the group (not all) did not answer; the others were read\n"
    " 10  ghosts: ghost sessions were found (not closed)\n"
    " 11  who, history: the session history holds nothing of that address or user\n";

// The options a command's help lists, each with its description.
struct OptionHelp {
    // The key that CommandHelp::options refers to, spelled exactly alike in both tables. An option
    // with two spellings is filed under one of them, as "-o" is for "-o, --output".
    const char* name;
    // Complete help lines with their indentation and a final newline, since commandHelp joins the
    // texts with nothing between them.
    const char* text;
};
// The order of the entries here has no effect on the help, which follows the order of each
// command's own list. A name should occur once: commandHelp does not stop at the first match, so a
// second entry of the same name would be printed too. A name that a command lists but that is
// absent here prints nothing and gives no error.
const OptionHelp kOptionHelp[] = {
    {"--format", "  --format F               text (default), html, csv, json, pdf (the list as\n"
                 "                           printed; never written to a terminal; not for\n"
                 "                           watch) or raw (the session table as read); who\n"
                 "                           and history: text, csv or json\n"},
    {"-o", "  -o, --output FILE        write to FILE instead of standard output\n"},
    {"--page-size", "  --page-size SIZE         paper of the pdf format: A4 (default) or Letter\n"},
    {"--match",
     "  --match COLUMN=REGEX     print only the rows whose COLUMN (a title such as\n"
     "                           \"IP Address\", or a key such as IpAddress) contains a\n"
     "                           match of REGEX; repeatable, all must match\n"},
    {"--save", "  --save FILE.quor         also write the session file\n"},
    {"--history", "  --history                keep the run in the session history (the settings'\n"
                  "                           section History says where)\n"},
    {"--stats", "  --stats FILE             append the run's statistics line to the day's file\n"
                "                           of FILE (usage.log: usage.MM.DD.YYYY.log)\n"},
    {"--auto-hangup",
     "  --auto-hangup            run the automatic hang-up pass (Hangup.cfg) after\n"
     "                           the poll; the list printed is the one after it\n"},
    {"--dry-run",
     "  --dry-run                print the sessions the pass would hang up and the\n"
     "                           rule each breaks; no unit is touched, no mail sent\n"},
    {"--password", "  --password PASS[:PORT]   the PortMaster console password (and telnet\n"
                   "                           port) of a single unit; - takes it from\n"
                   "                           $QUORVIA_PASSWORD or standard input\n"},
    {"--group", "  --group NAME             the units of the group NAME of the groups file\n"},
    {"--close", "  --close                  send each ghost's accounting Stop (ghosts)\n"},
    {"--nas-ip", "  --nas-ip ADDR            the NAS-IP-Address of a single unit (ghosts: its\n"
                 "                           records carry it; hangup: the one to send)\n"},
    {"--dynauth-port",
     "  --dynauth-port N         hang up by RADIUS Disconnect-Request to UDP port N of\n"
     "                           HOST; the secret from $QUORVIA_DYNAUTH_SECRET or\n"
     "                           standard input\n"},
    {"--dynauth-attributes",
     "  --dynauth-attributes A,...  what names the session in a Disconnect-Request\n"
     "                           (default User-Name,Acct-Session-Id,Framed-IP-Address,\n"
     "                           NAS-IP-Address; never User-Name alone)\n"},
    {"--at", "  --at TIME                the time asked about (default: now)\n"},
    {"--since", "  --since TIME             the sessions going at TIME or begun after it\n"
                "                           (default: all that is kept)\n"},
    {"--every", "  --every SECS             seconds from the start of one run to the next\n"
                "                           (default: the section's AutoRefreshSecs)\n"},
    {"--count", "  --count N                end after N runs (default 0: until stopped)\n"},
    {"--section", "  --section NAME           refresh options to use (default: the group's own\n"
                  "                           section when it has one, else \"Refresh\")\n"},
    {"--metrics", "  --metrics FILE           after every run, replace FILE with the run's\n"
                  "                           figures in the Prometheus text format\n"},
    {"--snmp-version", "  --snmp-version 1|2c|3    the unit's SNMP version (default 1); 2c and 3\n"
                       "                           read tables with GetBulk and 64-bit counters\n"},
    {"--security-name", "  --security-name NAME     the SNMPv3 user (with --snmp-version 3)\n"},
    {"--security-level",
     "  --security-level L       noAuthNoPriv, authNoPriv or authPriv (default: as the\n"
     "                           passphrases given in the environment allow)\n"},
    {"--auth-protocol", "  --auth-protocol P        SHA (default), SHA-256, SHA-512 or MD5\n"},
    {"--priv-protocol", "  --priv-protocol P        AES (default), AES-256 or DES\n"},
    {"--context", "  --context NAME           the SNMPv3 context (default: none)\n"},
};

// What `quorvia-cli COMMAND --help` prints: the command's usage, what it does, its options
// and the exit statuses it can end with.
struct CommandHelp {
    const char* name;
    // Continues the line that commandHelp begins with "Usage: quorvia-cli [GLOBAL OPTIONS] ", so
    // it starts with the command's name. It has no final newline because commandHelp adds one and
    // a blank line. Further lines bring their own line break and indentation and, where they show
    // a whole new call, the program name.
    const char* usage;
    // Ends with a newline, so that the "\nOptions:\n" that may follow leaves one blank line
    // between the two parts.
    const char* about;
    // Names from kOptionHelp in the order in which the help shows them; empty when the command has
    // no options of its own, as for mail-test. Being a QStringList, it makes the table of commands
    // need construction at run time, whereas kOptionHelp is plain constant data.
    QStringList options;
    // Printed last, so its newline ends the whole help. It is plain text with no link to the Exit
    // constants and must be changed by hand when a command returns a new status.
    const char* exits;
};
// The usage, description and exit texts are turned into QString by fromLatin1, one character per
// byte, so they have to stay within ASCII: a UTF-8 letter of two bytes would come out as two wrong
// characters. Line breaks are set by hand, as nothing wraps the text to the terminal.
const CommandHelp kCommandHelp[] = {
    {"sysinfo",
     "sysinfo HOST COMMUNITY [--snmp-version 1|2c]\n"
     "       quorvia-cli [GLOBAL OPTIONS] sysinfo HOST --snmp-version 3 --security-name NAME "
     "[OPTIONS]",
     "Prints a unit's system information, one field a line (\"System Name:\", \"Contact:\",\n"
     "\"Location:\", \"Uptime:\", \"Description:\", each with a tab and the value), then\n"
     "\"Make:\", a tab and the make's code and name (0 None, 1 Ascend, 2 Livingston,\n"
     "3 Patton, 4 VersaNet, 5 Cisco, 6 3Com, 7 accel-ppp). A unit that refuses the SNMPv3\n"
     "user or keys, or an SNMPv2c unit that answers SNMPv1 only, is named with the reason.\n",
     {"--snmp-version", "--security-name", "--security-level", "--auth-protocol", "--priv-protocol",
      "--context"},
     "0 read, 2 usage error, 3 the unit did not answer (\"Error Retrieving System\n"
     "Information.\") or its name does not resolve.\n"},
    {"view",
     "view HOST COMMUNITY [OPTIONS]\n"
     "       quorvia-cli [GLOBAL OPTIONS] view HOST --snmp-version 3 --security-name NAME "
     "[OPTIONS]",
     "Polls one unit and prints its sessions as the desktop program lists them: the columns\n"
     "of the settings, sorted, multiple and combined logins marked and folded. A unit that\n"
     "does not answer is named on standard error with the likely causes (\"HOST: no answer\n"
     "(check the address and the community)\"); an SNMPv3 unit that refuses the user or\n"
     "the keys is named with the reason (unknown user, authentication failure, ...).\n"
     "An SNMPv3 unit takes no COMMUNITY. Its passphrases are never read from the command\n"
     "line, which every user of the machine can see: they come from the environment\n"
     "variables QUORVIA_AUTH_PASSPHRASE and QUORVIA_PRIV_PASSPHRASE (at least 8\n"
     "characters each).\n",
     {"--format", "-o", "--page-size", "--match", "--save", "--stats", "--history",
      "--snmp-version", "--security-name", "--security-level", "--auth-protocol", "--priv-protocol",
      "--context"},
     "0 read, 1 a file could not be written, 2 usage error, 3 no answer, 4 stopped,\n"
     "7 the session table was read only in part, 8 the unit answered but its session table\n"
     "could not be read, or its make is not read (3Com, or not recognised).\n"},
    {"group",
     "group NAME [OPTIONS]",
     "Polls the units of the group NAME of the groups file (Quorvia.cfg in the program\n"
     "directory) and prints their sessions merged, with the Alias column. A unit that does\n"
     "not answer does not end the run: the others are read, and it is named on standard\n"
     "error as \"ALIAS (HOST): no answer\". Ctrl+C stops the run and keeps every unit that\n"
     "has finished.\n",
     {"--format", "-o", "--page-size", "--match", "--save", "--stats", "--history", "--auto-hangup",
      "--dry-run"},
     "0 read, 1 a file could not be written, 2 usage error, 3 no unit answered, 4 stopped,\n"
     "5 the groups file cannot be read or holds no group NAME (both are named), 7 a session\n"
     "table was read only in part, 8 a unit's session table could not be read, 9 some units\n"
     "(not all) did not answer.\n"},
    {"show",
     "show FILE.quor [OPTIONS]",
     "Prints the sessions of a session file as the desktop program shows it.\n",
     {"--format", "-o", "--page-size", "--match"},
     "0 printed, 1 the output could not be written, 2 usage error, 6 the session file\n"
     "cannot be read.\n"},
    {"hangup",
     "hangup HOST COMMUNITY USER... [--password PASS[:PORT]] [--snmp-version 1|2c]\n"
     "       quorvia-cli [GLOBAL OPTIONS] hangup HOST USER... --snmp-version 3 "
     "--security-name NAME [OPTIONS]\n"
     "       quorvia-cli [GLOBAL OPTIONS] hangup --group NAME USER...",
     "Polls the unit (or the units of the group), then hangs up every session of the users\n"
     "named (without regard to case) with the make's own operation: an SNMP set (the\n"
     "community must be allowed to write) or, on PortMaster units, a telnet login. Prints\n"
     "one line per session: alias (groups), user, session number, modem, and \"Hung up\" or\n"
     "\"Hang-up Error\".\n",
     {"--password", "--group", "--dynauth-port", "--dynauth-attributes", "--nas-ip",
      "--snmp-version", "--security-name", "--security-level", "--auth-protocol", "--priv-protocol",
      "--context"},
     "0 every session hung up, 1 a hang-up failed or no session of the users was found,\n"
     "2 usage error, 3 the unit did not answer.\n"},
    {"mail-test",
     "mail-test",
     "Sends the test message and a copy of the user warning to the administrator, through\n"
     "the settings of the section Mail (SMTP as host[:port], Admin, Domain, ReplyTo).\n",
     {},
     "0 sent, 1 the mail server cannot be connected, 2 usage error.\n"},
    {"watch",
     "watch (HOST COMMUNITY | HOST --snmp-version 3 --security-name NAME | --group NAME)\n"
     "       [OPTIONS]",
     "Polls again and again, as a refreshing window does, and after every run writes what\n"
     "the refresh options ask for: the statistics line, the automatic hang-up pass (groups),\n"
     "the HTML and text exports and their mail. Prints the list each run and one status\n"
     "line on standard error. SIGINT or SIGTERM ends it once the run under way has written\n"
     "its files. Every run is kept in the session history unless the settings' History\n"
     "Record is 0; users who reconnect again and again are named on standard error and\n"
     "mailed to the administrator once a day.\n",
     {"--group", "--every", "--count", "--section", "--metrics", "--format", "-o", "--match",
      "--snmp-version", "--security-name", "--security-level", "--auth-protocol", "--priv-protocol",
      "--context"},
     "the last run's, as for view and group.\n"},
    {"who",
     "who IP [--at TIME] [--format text|csv|json]",
     "Prints the users that had the address at TIME (default: now) from the session history\n"
     "(section History of the settings: the SQLite file History.db in the program directory,\n"
     "or a PostgreSQL database), with the unit, port, session and first and last sightings.\n"
     "When TIME falls between two polls of a unit that disagree about the address, the answer\n"
     "is \"uncertain: between polls at T1 and T2\" and both polls' sightings are listed.\n"
     "TIME is ISO 8601: 2026-12-16T14:05 (local time), seconds and an offset such as +01:00\n"
     "or Z may follow; a day alone is its midnight.\n",
     {"--at", "--format"},
     "0 found (certain or uncertain), 1 the history cannot be read, 2 usage error (also a\n"
     "TIME that is not ISO 8601), 11 nobody had the address then.\n"},
    {"ghosts",
     "ghosts (HOST COMMUNITY | HOST --snmp-version 3 --security-name NAME [SNMP OPTIONS] |\n"
     "       --group NAME) [--close] [--format text|csv|json] [--nas-ip ADDR]",
     "Polls the unit (or the units of the group) as view and group do, then compares each\n"
     "unit whose session table was read whole with the open records (no stop time) of the\n"
     "RADIUS accounting database of the settings' section Accounting (FreeRADIUS's radacct\n"
     "table) that carry its NAS-IP-Address: the unit's Nasip in the groups file, --nas-ip\n"
     "for a single unit, else the address it is asked at. A record is the unit's session\n"
     "when its Acct-Session-Id is the session shown (accel-ppp), else when user and IP\n"
     "address match, else user and port. Prints one line per ghost (an open record the unit\n"
     "no longer has, started more than GraceSeconds before the poll): \"Ghost\", unit, user,\n"
     "session id, start, IP address; then one per unaccounted session (on the unit, no open\n"
     "record): \"Unaccounted\", unit, user, session, IP address, port; cells by tabs. Units\n"
     "not checked (no answer, table not read whole) are named on standard error with why,\n"
     "with a line of counts. --close sends each ghost an Accounting-Request Stop\n"
     "(Lost-Service) to the accounting server (Server, Secret) and writes each result in the\n"
     "administrator log; the database itself is never written.\n",
     {"--group", "--close", "--format", "--nas-ip", "--snmp-version", "--security-name",
      "--security-level", "--auth-protocol", "--priv-protocol", "--context"},
     "0 no ghost found (or every ghost closed), 1 no accounting database is set or it cannot\n"
     "be read, or a close failed, 2 usage error, 3 no unit answered, 4 stopped, 5 the groups\n"
     "file cannot be read, 7, 8, 9 as for group (units not checked), 10 ghosts found.\n"},
    {"history",
     "history USER [--since TIME] [--format text|csv|json]",
     "Prints the user's sessions in the session history that were going at TIME or began\n"
     "after it (default: all that is kept), oldest first: unit, user, IP address, port,\n"
     "session, first and last sightings. TIME as for who.\n",
     {"--since", "--format"},
     "0 found, 1 the history cannot be read, 2 usage error, 11 no session of the user.\n"},
};

// The help of one command, or nothing for a name that is not a command.
QString commandHelp(const QString& name) {
    for (const CommandHelp& c : kCommandHelp) {
        if (name != QLatin1String(c.name))
            continue;
        QString text = QStringLiteral("Usage: quorvia-cli [GLOBAL OPTIONS] ") +
                       QString::fromLatin1(c.usage) + QStringLiteral("\n\n") +
                       QString::fromLatin1(c.about);
        // Without this test, a command with no options would get a bare "Options:" heading.
        if (!c.options.isEmpty()) {
            text += QStringLiteral("\nOptions:\n");
            // The outer loop runs over the command's list and the inner one over the descriptions,
            // which keeps the command's order. For show that gives --format, -o, --page-size and
            // --match.
            for (const QString& o : c.options)
                for (const OptionHelp& h : kOptionHelp)
                    if (o == QLatin1String(h.name))
                        text += QString::fromLatin1(h.text);
        }
        // This paragraph is chosen by the command's name, not by its usage text, so renaming one
        // of these commands means changing the comparison here as well. group and show are left
        // out, as they take no HOST argument.
        if (QLatin1String(c.name) == QLatin1String("view") ||
            QLatin1String(c.name) == QLatin1String("hangup") ||
            QLatin1String(c.name) == QLatin1String("sysinfo") ||
            QLatin1String(c.name) == QLatin1String("watch"))
            text += QStringLiteral(
                "\nHOST is a name or a dotted IPv4 address, optionally followed by :PORT\n"
                "(default 161). COMMUNITY \"-\" is taken from $QUORVIA_COMMUNITY, else one line\n"
                "of standard input: on the command line, a community is visible to every user\n"
                "of the machine (ps). An SNMPv3 unit takes no COMMUNITY; its passphrases come\n"
                "from $QUORVIA_AUTH_PASSPHRASE and $QUORVIA_PRIV_PASSPHRASE only. The SNMP\n"
                "options are for a single unit: a group's units are asked as the groups file\n"
                "says.\n");
        // Added for each command alike. The leading newline separates it from whichever part came
        // before, since the options and the HOST notes are both optional and each part ends in a
        // newline.
        text += QStringLiteral("\nGlobal options (--settings, --home, -v): see quorvia-cli "
                               "--help.\n\nExit status:\n") +
                QString::fromLatin1(c.exits);
        return text;
    }
    // A null string is the sign for "no such command". It also answers an empty name, and main
    // tests it with isEmpty() to fall back to the general usage text.
    return QString();
}

} // namespace

// Writes one line in the local 8-bit encoding and adds the newline itself, so callers pass text
// without one. Characters that the encoding lacks may be lost, and fputs stops at the first null
// character, so text after one would not appear.
void PrintOut(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // Standard output is normally buffered in blocks when it goes to a pipe or file. Flushing
    // after each line lets a reader see it at once and keeps its place relative to lines on
    // standard error.
    std::fflush(stdout);
}

// Works like PrintOut, but keeps messages off standard output, so that a command's result can be
// piped or redirected without status or error texts in it.
void PrintErr(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Prepares hostParams for a run against one unit. On failure the reason has already been printed,
// so the caller just returns its exit status, and the unit's own fields have not been stored. For
// an SNMPv3 unit, RunSysinfo passes an empty community.
bool SetUnit(CHostParams& hostParams, const QString& host, const QString& community,
             const CSnmpCredentials& snmp) {
    // The settings are read before get() takes its copy of the fields. Since set() later hands
    // back the complete copy, one taken earlier could put old values over what the settings
    // supplied.
    hostParams.readSnmpSettings();
    CHostParams::Fields f = hostParams.get();
    f.host = host;
    f.community = community;
    f.snmp = snmp;
    f.polledAddress = LookUpHost(host);
    // LookUpHost reports a name it cannot resolve by the text "NONE". The check comes before
    // set(), so that text is not stored in hostParams as an address.
    if (f.polledAddress == QLatin1String("NONE")) {
        PrintErr("Host Not defined in DNS");
        return false;
    }
    hostParams.set(f);
    return true;
}

int main(int argc, char** argv) {
    // Has to exist before arguments() is called and before a command runs an event loop, as
    // RunSysinfo does. Being declared first, it is destroyed after the other local objects of
    // main, whichever return is taken.
    const std::unique_ptr<QCoreApplication> app = MakeApplication(argc, argv);
    CFileTarget::ignoreFileSizeSignal();
    // Set before the global options are applied and before a command runs, because Qt uses the
    // application name when it works out standard per-application locations.
    QCoreApplication::setApplicationName("quorvia-cli");
    QCoreApplication::setApplicationVersion(QUORVIA_VERSION);

    QStringList args = app->arguments().mid(1);
    QString error;
    // Runs before the search for --help, so an error in a global option ends the program even when
    // help was asked for as well. On failure the reason comes back in error.
    if (!CAppPaths::applyGlobalOptions(args, &error)) {
        PrintErr("quorvia-cli: " + error);
        return ExitUsage;
    }
    CliContext ctx;
    // The index is not advanced in the loop header, because removing -v moves the next word to the
    // same position. With "-v view h c", index 0 is removed, "view" is then at 0, and the loop
    // goes on from there. The search covers words before and after the command, and when both
    // --help and --version are given the leftmost decides.
    for (int i = 0; i < args.size();) {
        const QString& a = args.at(i);
        if (a == "-h" || a == "--help") {
            // After a command, that command's help; else the whole.
            QString command;
            // The search starts at the beginning of the list, not at the help option, so "view
            // --help" and "--help view" both give view. The first word without a leading hyphen is
            // taken: "watch --every 60 --help" gives watch, not 60. With no such word, command
            // stays empty.
            for (const QString& word : args)
                if (!word.startsWith('-')) {
                    command = word;
                    break;
                }
            const QString help = commandHelp(command);
            // fputs is used directly because both texts already end in a newline, to which
            // PrintOut would add another. The temporary byte array outlives the call, being part
            // of the same statement.
            std::fputs(help.isEmpty() ? kUsage : help.toLocal8Bit().constData(), stdout);
            return ExitOk;
        }
        if (a == "--version") {
            PrintOut(QStringLiteral("quorvia-cli %1").arg(QUORVIA_VERSION));
            return ExitOk;
        }
        if (a == "-v" || a == "--verbose") {
            ctx.verbose = true;
            // a refers to the element removed here, so it must not be used after this line. The
            // command does not see the option in its arguments, only the flag in the context.
            args.removeAt(i);
            continue;
        }
        ++i;
    }
    // Also reached when only -v was given, as it has been removed by now. The text is the same as
    // for --help, but it goes to standard error with the usage status, so a script can tell a
    // forgotten command from a request for help.
    if (args.isEmpty()) {
        std::fputs(kUsage, stderr);
        return ExitUsage;
    }
    // The first remaining word is taken as the command whatever it looks like, so an option left
    // in front of it ends up in the "unknown command" message below. takeFirst() removes it, and
    // ctx.args must be filled after that so the command gets only its own arguments: "view h c"
    // leaves h and c.
    const QString command = args.takeFirst();
    ctx.args = args;
    // The names are compared exactly, with no abbreviations and no folding of case. Each
    // function's result is returned unchanged and becomes the exit status of the process, so it
    // has to keep to the statuses listed in kUsage.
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
    if (command == "who")
        return RunWho(ctx);
    if (command == "history")
        return RunHistory(ctx);
    if (command == "ghosts")
        return RunGhosts(ctx);
    // Reached only when none of the names above fits. It names the word and points to --help,
    // rather than filling standard error with the whole usage text.
    PrintErr(QStringLiteral("quorvia-cli: unknown command '%1' (see --help)").arg(command));
    return ExitUsage;
}
