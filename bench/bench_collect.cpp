// Times whole collection runs on the simulated network behind a relay that adds a WAN round
// trip (and, for one case, loss), each against its floor measured in the same run: the bare
// get-next walk that reads the same rows with one request per row, run the same way (one
// unit, or every unit of the group at once). Also times `quorvia-cli show` of a large session
// file. Prints, for each case, our time, the floor and the ratio. The accel-ppp cases read a
// real agent (the testbed's snmpd) over SNMPv1, SNMPv2c and SNMPv3, each version set against
// the one before it.
//
//   bench_collect [--delay MS] [--loss PCT] [--repetitions N] [--cli PATH] [--source DIR]
//                 [--show-only] [--case TEXT]
//
// --repetitions sets the rows asked for in one GetBulk of the GetBulk case; --case runs only
// the cases whose name contains TEXT.
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"
#include "snmp/SnmpCredentials.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

namespace {

// Root of the source tree, under which the bench and testbed scripts are looked up. It defaults to
// the path compiled in; --source replaces it before any script is started.
QString g_source = QStringLiteral(QUORVIA_SOURCE_DIR);
QString g_case;

// TEXT is matched against the short keywords main passes in, not the names printed in the table:
// "port" picks PortMaster, while "GetBulk" picks nothing. With no --case, g_case is empty and each
// case runs.
bool wanted(const QString& name) {
    return g_case.isEmpty() || name.contains(g_case, Qt::CaseInsensitive);
}
// Kept as text because CHostParams::Fields is filled with strings; main turns them back into
// numbers for the dead unit's floor. floorWalk sets the same one second and one retry by hand, so
// change both places together or the two sides of a ratio wait differently.
const char* kTimeout = "1000";
const char* kRetries = "1";

// Runs a script to its end. Standard error is merged into the output, so after a non-zero exit
// *out holds the message to print. If the program cannot start or takes over two minutes the
// result is false and *out is left as it was.
bool runTool(const QString& program, const QStringList& args, QString* out = nullptr) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return false;
    if (out)
        *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The bare walk: get-next of every column at once, one request per row, to the end of the
// first column.
int floorWalk(const QString& agent, const QString& community, const QStringList& columns) {
    // The single-session calls (snmp_sess_*) are used because concurrentFloor runs this function
    // in many threads at once: each call has its own handle and shares no session list.
    netsnmp_session s;
    snmp_sess_init(&s);
    s.version = SNMP_VERSION_1;
    // The session struct only points into peer and comm, so both arrays must still be alive when
    // the session is opened.
    const QByteArray peer = ("udp:" + agent).toLatin1();
    QByteArray comm = community.toLatin1();
    s.peername = const_cast<char*>(peer.constData());
    s.community = reinterpret_cast<u_char*>(comm.data());
    s.community_len = size_t(comm.size());
    // net-snmp counts this in microseconds: 1000 * 1000 is one second, equal to kTimeout's 1000
    // ms.
    s.timeout = 1000L * 1000L;
    s.retries = 1;
    void* h = snmp_sess_open(&s);
    if (!h)
        return -1;
    std::vector<std::vector<oid>> names;
    for (const QString& c : columns) {
        std::vector<oid> n;
        // mid(1) drops the leading dot, so ".1.3.6" splits into 1, 3, 6. With the dot kept, the
        // empty first part would become a 0 at the front of the OID.
        for (const QString& part : c.mid(1).split('.'))
            n.push_back(oid(part.toULong()));
        names.push_back(n);
    }
    // A copy, because names.front() is overwritten with each reply while the end test needs the
    // column's own OID.
    const std::vector<oid> root = names.front();
    int rows = 0;
    // Each pass asks for what follows the OIDs in names and then stores the returned OIDs there,
    // which moves the walk down one row. A table of 1,000 rows costs 1,001 round trips, as the
    // last reply is the one that leaves the column.
    for (;;) {
        netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_GETNEXT);
        for (const auto& n : names)
            snmp_add_null_var(pdu, n.data(), n.size());
        netsnmp_pdu* response = nullptr;
        // Also a normal way to end: over SNMPv1 an agent with nothing left after an OID answers
        // with an error status. After a time-out there is no response to free. The request is not
        // freed here, since sending hands it to net-snmp.
        if (snmp_sess_synch_response(h, pdu, &response) != STAT_SUCCESS || !response ||
            response->errstat != SNMP_ERR_NOERROR) {
            if (response)
                snmp_free_pdu(response);
            break;
        }
        const variable_list* v = response->variables;
        // A row's OID is the column's OID with an index behind it, so a name no longer than root
        // cannot be a row. Testing the length first also keeps memcmp within the returned name. A
        // reply from the next column differs from root in its last part and stops the walk.
        if (!v || v->name_length <= root.size() ||
            memcmp(v->name, root.data(), root.size() * sizeof(oid)) != 0) {
            snmp_free_pdu(response);
            break;
        }
        // Stops at the shorter of the two lists, so a reply with fewer variables than columns
        // cannot run past its end. The names are copied because the reply that owns them is freed
        // right after.
        size_t i = 0;
        for (; v && i < names.size(); v = v->next_variable, ++i)
            names[i].assign(v->name, v->name + v->name_length);
        snmp_free_pdu(response);
        ++rows;
    }
    snmp_sess_close(h);
    return rows;
}

// Wall-clock time of one call, waiting included, which is what a delayed network mostly costs.
double seconds(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return double(t.nsecsElapsed()) / 1e9;
}

// What one runWorker call hands back to be printed. The counters start at zero because they are
// added to, unit by unit.
struct Result {
    int rows = 0;
    int completions = 0;
    // Summed over the run's units: where the time went.
    int requests = 0, timeouts = 0, retries = 0;
};

// Makes one whole run look like a plain blocking call: it starts the worker, turns a local event
// loop until runEnded, then takes the figures from the document. A group run passes an empty
// address and community and is chosen by the group's name; a unit run does the reverse.
Result runWorker(RunKind kind, const QString& address, const QString& community,
                 const QString& group, const CSnmpCredentials& snmp = CSnmpCredentials()) {
    CHostParams hp;
    CHostParams::Fields f{address, address, community, group, kTimeout, kRetries};
    f.snmp = snmp;
    hp.set(f);
    CQuorviaDoc doc;
    doc.m_bMulti = kind == RunKind::Group ? 1 : 0;
    // The worker is given the addresses of hp and doc, which are locals here, so it must not
    // outlive this function.
    auto* w = new CGetInfoThread(&hp, &doc);
    Result r;
    QEventLoop loop;
    // Connected before start() so that a run which ends at once cannot signal before anyone
    // listens.
    QObject::connect(w, &CGetInfoThread::runEnded, &loop, &QEventLoop::quit);
    // With loop as the context object the lambda runs in this thread, so the count needs no lock
    // even if the signal comes from another one.
    QObject::connect(w, &CGetInfoThread::completion, &loop, [&r] { ++r.completions; });
    w->start(kind);
    loop.exec();
    // Read only after the loop has ended, when the run no longer fills the document.
    r.rows = doc.rowCount();
    for (const CUnitPoll& p : doc.m_unitPolls) {
        r.requests += p.requests;
        r.timeouts += p.timeouts;
        r.retries += p.retries;
    }
    // Has to happen before the return, while hp and doc still exist.
    CThreadWrapper::dispose(w);
    return r;
}

// Replaces the whole configuration file with two groups: "twenty", which is pop1 to pop20 all at
// one agent address, and "twentyone", the same twenty behind a unit that does not answer. The dead
// unit is listed first, so a collector that polled in turn would wait out its time-outs before
// reading a single row.
void writeGroups(const QString& agent, const QString& deadAgent) {
    QByteArray text = "[ZivavUzoz]\r\n";
    text += "[Group]\r\nGroupname=twenty\r\n";
    for (int i = 1; i <= 20; ++i)
        text += "Alias=pop" + QByteArray::number(i) + "\r\nHost=" + agent.toLatin1() +
                "\r\nCommunity=pm40\r\nPortmaster=\r\n";
    text += "\r\n[Group]\r\nGroupname=twentyone\r\nAlias=dead\r\nHost=" + deadAgent.toLatin1() +
            "\r\nCommunity=silent\r\nPortmaster=\r\n";
    for (int i = 1; i <= 20; ++i)
        text += "Alias=pop" + QByteArray::number(i) + "\r\nHost=" + agent.toLatin1() +
                "\r\nCommunity=pm40\r\nPortmaster=\r\n";
    text += "\r\n[EndZivavUzoz]\r\n\r\n[DropDown]\r\n";
    // The file is closed, and so flushed, when f goes out of scope; the text is complete on disk
    // before the caller starts a run.
    QFile f(ConfigFilePath());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
}

// Prints two lines for a case, the times and then the request counts. The target is only shown
// beside the ratio: missing it neither stops the bench nor changes its exit code. In the accel-ppp
// cases "floor" may be the time of the SNMP version before.
void line(const char* name, double ours, double floor, const char* target, const Result& r) {
    std::printf("%-52s %8.3f s %8.3f s %6.2f x   (target %s)\n", name, ours, floor, ours / floor,
                target);
    std::printf("%-52s %d requests, %d time-outs, %d retries\n", "", r.requests, r.timeouts,
                r.retries);
    std::fflush(stdout);
}

// The first entry matters: floorWalk ends when that column ends, whatever the others still hold.
// The eleven columns travel in one request, so the floor is one round trip a row and not eleven.
const QStringList kPortColumns = {".1.3.6.1.4.1.307.3.2.1.1.1.5",  ".1.3.6.1.4.1.307.3.2.1.1.1.2",
                                  ".1.3.6.1.4.1.307.3.2.1.1.1.4",  ".1.3.6.1.4.1.307.3.2.1.1.1.9",
                                  ".1.3.6.1.4.1.307.3.2.1.1.1.11", ".1.3.6.1.4.1.307.3.2.1.1.1.12",
                                  ".1.3.6.1.4.1.307.3.2.1.1.1.6",  ".1.3.6.1.4.1.307.3.2.1.1.1.14",
                                  ".1.3.6.1.4.1.307.3.2.1.1.1.10", ".1.3.6.1.4.1.307.3.2.1.1.1.16",
                                  ".1.3.6.1.4.1.307.3.2.1.1.1.17"};
const QStringList kVersaNetColumns = {
    ".1.3.6.1.4.1.2180.27.1.1.1", ".1.3.6.1.4.1.2180.27.1.1.2", ".1.3.6.1.4.1.2180.27.1.1.3",
    ".1.3.6.1.4.1.2180.27.1.1.4", ".1.3.6.1.4.1.2180.27.1.1.5", ".1.3.6.1.4.1.2180.27.1.1.6",
    ".1.3.6.1.4.1.2180.27.1.1.7", ".1.3.6.1.4.1.2180.27.1.1.8", ".1.3.6.1.4.1.2180.27.1.1.9"};
// Five columns, again with the one that ends the walk in front. The plain and the refused Ascend
// case share this list.
const QStringList kAscendColumns = {".1.3.6.1.4.1.529.12.3.1.3", ".1.3.6.1.4.1.529.12.3.1.4",
                                    ".1.3.6.1.4.1.529.12.3.1.5", ".1.3.6.1.4.1.529.12.3.1.1",
                                    ".1.3.6.1.4.1.529.12.3.1.7"};

// accel-ppp's session table: the columns the collector reads.
const QStringList kAccelColumns = {
    ".1.3.6.1.4.1.8072.100.2.1.1.1",  ".1.3.6.1.4.1.8072.100.2.1.1.2",
    ".1.3.6.1.4.1.8072.100.2.1.1.3",  ".1.3.6.1.4.1.8072.100.2.1.1.4",
    ".1.3.6.1.4.1.8072.100.2.1.1.5",  ".1.3.6.1.4.1.8072.100.2.1.1.7",
    ".1.3.6.1.4.1.8072.100.2.1.1.10", ".1.3.6.1.4.1.8072.100.2.1.1.12"};

// The sessions file of the snmpd agent (testbed/accel-ppp-pass): `count` active sessions, PPPoE
// and L2TP in turn, some of them with byte counts past 4 GB.
bool writeAccelSessions(const QString& path, int count) {
    // The whole file is built in memory, one line of tab-separated cells for each session, and
    // written in one go.
    QByteArray text;
    for (int i = 1; i <= count; ++i) {
        const bool pppoe = i % 2 != 0;
        // Each i gives a different id: 7919 is 1eef in hex, so session 1 is 5e11000000001eef.
        const QByteArray sid = QByteArray::number(0x5e11000000000000ULL + quint64(i) * 7919, 16);
        const QByteArray ip =
            "10.100." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256);
        // An odd i is PPPoE and gets a MAC address made from the index (999 gives
        // 02:00:00:00:03:e7); an even one is L2TP and gets an IP address.
        const QByteArray calling = pppoe ? QStringLiteral("02:00:00:%1:%2:%3")
                                               .arg(i / 65536 % 256, 2, 16, QChar('0'))
                                               .arg(i / 256 % 256, 2, 16, QChar('0'))
                                               .arg(i % 256, 2, 16, QChar('0'))
                                               .toLatin1()
                                         : "192.0.2." + QByteArray::number(i % 250 + 1);
        // Every tenth session passes 32 bits: i = 10 gives 1048576 * 10 * 9000 = 94,371,840,000
        // bytes. The others stay below 4 GB for the 1,000 sessions used here, the largest being
        // 3,142,582,272 at i = 999. The factors must be 64-bit or the product would overflow.
        const quint64 rx = 1048576ULL * quint64(i) * (i % 10 == 0 ? 9000 : 3);
        const QList<QByteArray> cells = {sid,
                                         "ppp" + QByteArray::number(i - 1),
                                         "user" + QByteArray::number(i).rightJustified(4, '0'),
                                         ip,
                                         pppoe ? "pppoe" : "l2tp",
                                         "active",
                                         QByteArray::number(60 + i * 37),
                                         calling,
                                         pppoe ? "bras-bench" : "lns-bench",
                                         QByteArray::number(rx),
                                         QByteArray::number(rx / 1400),
                                         QByteArray::number(rx / 4),
                                         QByteArray::number(rx / 5600)};
        // A tab follows each cell but the last, which gets the newline, so no line ends in an
        // empty cell.
        for (int c = 0; c < cells.size(); ++c)
            text += cells[c] + (c + 1 < cells.size() ? '\t' : '\n');
    }
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The floor for a group: one bare walk per unit, each in its own thread with its own session,
// timed until the slowest is done.
double concurrentFloor(int units, const QString& agent, const QString& community) {
    return seconds([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < units; ++i)
            threads.emplace_back([&] { floorWalk(agent, community, kPortColumns); });
        // The threads must be joined here: destroying a std::thread that is still joinable ends
        // the program, and they use this function's arguments by reference.
        for (auto& t : threads)
            t.join();
    });
}

// `quorvia-cli show FILE --format raw` of a session file of `rows` rows: seconds and peak
// memory of the child.
// Best wall time of three runs of `quorvia-cli show PATH --format raw` into /dev/null, the
// best processor time (user and system) of the child, which a machine busy with other work
// disturbs less, and its peak resident memory (ru_maxrss, in kB).
double showRun(const QString& cli, const QString& path, double* cpu, long* peakKb) {
    // Starts far above any real time so that the first pass replaces it. The best wall time and
    // the best processor time are kept separately and may come from different passes.
    double best = 1e30;
    *cpu = 1e30;
    for (int pass = 0; pass < 3; ++pass) {
        QElapsedTimer t;
        t.start();
        // The clock starts before the fork, so the time covers process start and loading as well
        // as the command's own work.
        const pid_t pid = fork();
        if (pid == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            const QByteArray prog = cli.toLocal8Bit(), file = path.toLocal8Bit();
            execl(prog.constData(), prog.constData(), "show", file.constData(), "--format", "raw",
                  static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit leaves without flushing the stdio buffers copied
            // from the parent, which would otherwise print its pending lines twice.
            _exit(127);
        }
        // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would add up
        // the passes and every script run before them.
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
        // Hides the outer seconds() for the rest of the loop body; this one turns a timeval into
        // seconds, so 0 s and 120,000 us become 0.12.
        const auto seconds = [](const timeval& v) { return double(v.tv_sec) + v.tv_usec / 1e6; };
        *cpu = std::min(*cpu, seconds(usage.ru_utime) + seconds(usage.ru_stime));
        *peakKb = usage.ru_maxrss;
    }
    return best;
}

// Fills a document with made-up rows, saves it as a session file and has the command-line program
// print it. No network is involved, which is why --show-only can call this before anything else is
// started.
void showCase(const QString& cli, const QString& dir, int rows) {
    CQuorviaDoc doc;
    for (int r = 0; r < rows; ++r) {
        CSessionRow row;
        row.username = QStringLiteral("user%1").arg(r, 6, 10, QChar('0'));
        row.ipAddress = QStringLiteral("010.%1.%2.%3")
                            .arg(r / 65536 % 256, 3, 10, QChar('0'))
                            .arg(r / 256 % 256, 3, 10, QChar('0'))
                            .arg(r % 256, 3, 10, QChar('0'));
        row.service = QStringLiteral("Network/PPP");
        row.modem = QStringLiteral("S%1").arg(r % 48);
        row.elapsed = QStringLiteral("%1:%2:%3")
                          .arg(r % 24)
                          .arg(r % 60, 2, 10, QChar('0'))
                          .arg(r % 59, 2, 10, QChar('0'));
        row.xmit = QStringLiteral("28800");
        row.recv = QStringLiteral("26400");
        row.session = QString::number(1024000 + r);
        row.alias = QStringLiteral("pop%1").arg(r % 20);
        row.hostName = QString();
        row.idle = QStringLiteral("0:00:%1").arg(r % 60, 2, 10, QChar('0'));
        row.mtu = QStringLiteral("1500");
        row.inOctets = QString::number(481233 + r * 7);
        row.outOctets = QString::number(2291847 + r * 11);
        // Must agree with the hours at the front of the elapsed text above, which also come from r
        // % 24.
        row.elapsedHours = quint32(r % 24);
        doc.appendRow(row);
    }
    doc.m_bMulti = 1;
    doc.m_strGroupName = QStringLiteral("big");
    const QString path = QDir(dir).filePath(QStringLiteral("big.quor"));
    doc.SaveFile(path);
    // The size on disk is what the memory ratios below are divided by.
    const qint64 size = QFileInfo(path).size();
    // The same command on a file of no rows: what the program costs before any table (Qt,
    // net-snmp and the libraries they bring, mostly their mapped code).
    CQuorviaDoc none;
    const QString emptyPath = QDir(dir).filePath(QStringLiteral("none.quor"));
    none.SaveFile(emptyPath);
    long baseKb = 0, peakKb = 0;
    double baseCpu = 0, cpu = 0;
    const double baseTime = showRun(cli, emptyPath, &baseCpu, &baseKb);
    const double best = showRun(cli, path, &cpu, &peakKb);
    std::printf("%-52s %8.3f s   processor %.3f s   (target <= 0.25 s; a file of no rows: "
                "%.3f s, processor %.3f s)\n",
                qPrintable(QStringLiteral("show, %1-row session file, raw").arg(rows)), best, cpu,
                baseTime, baseCpu);
    // ru_maxrss is in kB, hence * 1024. The second ratio takes off what an empty file costs: a
    // peak of 61,440 kB, a base of 40,960 kB and a 10 MB file would give 6.29 x in all but 2.10 x
    // for the rows themselves.
    std::printf("%-52s peak %.1f MB for a %.1f MB file: %.2f x the file; above the %.1f MB of a "
                "file of no rows: %.2f x   (target <= 3 x)\n",
                "", peakKb * 1024.0 / 1e6, double(size) / 1e6, peakKb * 1024.0 / double(size),
                baseKb * 1024.0 / 1e6, (peakKb - baseKb) * 1024.0 / double(size));
    std::fflush(stdout);
}

// A real agent (the testbed's snmpd, serving accel-ppp's table) with 1,000 sessions behind its
// own relay, read whole by the same unit poll over SNMPv1 (get-next walks), SNMPv2c (GetBulk)
// and SNMPv3 authPriv (SHA/AES, GetBulk). The SNMPv1 poll is set against the bare get-next
// walk of the same columns, SNMPv2c against SNMPv1 and SNMPv3 against SNMPv2c.
void accelCase(const QString& state, double delay, int relayPort) {
    // Both the number of sessions written and the number each poll is expected to read back.
    constexpr int kSessions = 1000;
    const QString script = g_source + "/testbed/snmpd-agent";
    // The sessions file goes into the state directory, so the directory has to exist first.
    QDir().mkpath(state);
    if (!writeAccelSessions(state + "/sessions.tsv", kSessions)) {
        std::fprintf(stderr, "bench: cannot write the accel-ppp sessions\n");
        return;
    }
    QString out;
    if (!runTool(script,
                 {"start", "--state", state, "--owner",
                  QString::number(QCoreApplication::applicationPid())},
                 &out)) {
        std::fprintf(stderr, "bench: the snmpd agent did not start:\n%s\n", qPrintable(out));
        return;
    }
    // "agent<TAB>127.0.0.1:PORT<TAB>accel" and one "user" line for each SNMPv3 user.
    int agentPort = 0;
    CSnmpCredentials v3;
    v3.version = CSnmpCredentials::Version::V3;
    // The lines are told apart by their first field and their number of fields; anything else the
    // script prints is passed over. Only the user named privaes is taken, with level,
    // authentication, passphrase, privacy and passphrase in fields 2 to 6.
    for (const QString& l : out.split('\n')) {
        const QStringList f = l.trimmed().split('\t');
        if (f.size() == 3 && f[0] == "agent")
            agentPort = f[1].section(':', 1).toInt();
        else if (f.size() == 7 && f[0] == "user" && f[1] == "privaes") {
            v3.securityName = f[1];
            CSnmpCredentials::ParseLevel(f[2], &v3.level);
            CSnmpCredentials::ParseAuth(f[3], &v3.auth);
            v3.authPassphrase = f[4];
            CSnmpCredentials::ParsePriv(f[5], &v3.priv);
            v3.privPassphrase = f[6];
        }
    }
    // From here on the agent is running, so this way out has to stop it, unlike the returns above.
    if (agentPort == 0 || v3.securityName.isEmpty()) {
        std::fprintf(stderr, "bench: the snmpd agent listed no agent or no user privaes:\n%s\n",
                     qPrintable(out));
        runTool(script, {"stop", "--state", state});
        return;
    }
    QProcess relay;
    relay.start(g_source + "/testbed/relay",
                {"--listen", QString::number(relayPort), "--to", QString::number(agentPort),
                 "--delay", QString::number(delay)});
    relay.waitForStarted();
    // waitForStarted only tells that the process exists; the pause gives the relay time to open
    // its port before the first request.
    QThread::msleep(500);
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(relayPort);

    CSnmpCredentials v1, v2c;
    v2c.version = CSnmpCredentials::Version::V2c;
    // Turns off the setting that the PortMaster GetBulk case uses, so that the SNMPv1 poll walks
    // by get-next whichever cases ran before.
    WriteProfileInt("QuorviaSettings", "UseGetBulk", 0);
    // A first poll starts the agent's table script and has it read the sessions file.
    runWorker(RunKind::Unit, agent, "accel", {}, v2c);
    // A short read is reported but does not stop the case: its time is still printed, with the
    // number of rows actually read in the line's name.
    const auto check = [&](const char* version, const Result& r) {
        if (r.rows != kSessions)
            std::fprintf(stderr, "bench: accel-ppp over %s read %d of %d sessions\n", version,
                         r.rows, kSessions);
    };
    Result r1, r2, r3;
    // Measured after the warm-up poll above, so neither this floor nor the polls pay for the
    // agent's first read of the file.
    const double floor = seconds([&] { floorWalk(agent, "accel", kAccelColumns); });
    const double t1 = seconds([&] { r1 = runWorker(RunKind::Unit, agent, "accel", {}, v1); });
    check("SNMPv1", r1);
    const double t2 = seconds([&] { r2 = runWorker(RunKind::Unit, agent, "accel", {}, v2c); });
    check("SNMPv2c", r2);
    // No community is passed: the user name and passphrases in v3 take its place.
    const double t3 = seconds([&] { r3 = runWorker(RunKind::Unit, agent, {}, {}, v3); });
    check("SNMPv3", r3);

    // Only read here. The PortMaster case is where --repetitions gets stored, so with --case
    // accel-ppp that option has no effect on this figure.
    const int bulk = GetProfileInt("QuorviaSettings", "BulkRepetitions", 10);
    std::printf("%-52s %10s %10s %8s\n", "accel-ppp (snmpd): each against", "ours", "against",
                "ratio");
    line(qPrintable(QStringLiteral("accel-ppp, %1 sessions, SNMPv1 get-next").arg(r1.rows)), t1,
         floor, "none given; against the bare get-next walk", r1);
    const QByteArray bulkTarget =
        QStringLiteral("v2c/v1 <= 0.3; %1 rows a GetBulk").arg(bulk).toLatin1();
    // Set against t1, not the floor. At 20 ms a round trip, 1,000 get-next rows take about 20 s;
    // ten rows a request need about 100 requests, or 2 s, a ratio near 0.1.
    line(qPrintable(QStringLiteral("accel-ppp, %1 sessions, SNMPv2c GetBulk").arg(r2.rows)), t2, t1,
         bulkTarget.constData(), r2);
    line(qPrintable(QStringLiteral("accel-ppp, %1 sessions, SNMPv3 authPriv SHA/AES").arg(r3.rows)),
         t3, t2, "v3/v2c <= 1.2", r3);

    relay.terminate();
    relay.waitForFinished();
    runTool(script, {"stop", "--state", state});
}

} // namespace

// Sets up in a fixed order: private home and settings, unit data, simulated network, relays, SNMP
// library, warm-up walks. The cases then run one after another, so none disturbs another's time,
// and the processes are stopped at the end.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // The delay is in milliseconds for a round trip and the loss is in percent. Zero repetitions
    // means that the stored setting is left alone.
    double delay = 20, loss = 1;
    int repetitions = 0;
    bool showOnly = false;
    QString cli = QDir(QCoreApplication::applicationDirPath())
                      .filePath(QStringLiteral("../src/cli/quorvia-cli"));
    // Each known option takes the next argument as its value by stepping i. The bound makes sure
    // there is one, so an option given last without a value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--delay")
            delay = args[++i].toDouble();
        else if (args[i] == "--loss")
            loss = args[++i].toDouble();
        else if (args[i] == "--repetitions")
            repetitions = args[++i].toInt();
        else if (args[i] == "--cli")
            cli = args[++i];
        else if (args[i] == "--source")
            g_source = args[++i];
        else if (args[i] == "--case")
            g_case = args[++i];
    }
    // Looked up on its own because it takes no value and may stand last, where the loop above does
    // not reach.
    if (args.contains(QStringLiteral("--show-only")))
        showOnly = true;

    // The directory and all that is written in it go when main returns. The variables are set
    // before the first use of a setting or the configuration file, and child processes inherit
    // them.
    QTemporaryDir home;
    qputenv("QUORVIA_HOME", home.path().toLocal8Bit());
    qputenv("QUORVIA_SETTINGS", home.filePath("bench.ini").toLocal8Bit());
    if (showOnly) {
        showCase(cli, home.path(), 100000);
        return 0;
    }
    const QString data = home.filePath("data"), state = home.filePath("net");
    if (!runTool("python3", {g_source + "/bench/make_units.py", data})) {
        std::fprintf(stderr, "bench: cannot write the unit data\n");
        return 1;
    }
    // Spreads the ports by process id so that two benches are unlikely to meet: process 12345
    // gives 30000 + 345 * 10 = 33450. The relays then listen on 33500 and 33501, the dead address
    // is 33502 and accelCase's relay gets 33503.
    const int base = 30000 + int(getpid() % 2000) * 10;
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QString out;
    if (!runTool(g_source + "/testbed/network",
                 {"start", "--state", state, "--base-port", QString::number(base), "--owner", pid,
                  "--extra-data", data},
                 &out)) {
        std::fprintf(stderr, "bench: the simulated network did not start:\n%s\n", qPrintable(out));
        return 1;
    }
    const int unitPort = base + 1; // every port serves every community
    const int relayPort = base + 50, lossyPort = base + 51;
    // Both relays lead to the same simulated unit and differ only in the loss. The seed is fixed
    // so that the drops do not depend on a fresh random start in each run.
    QProcess relay, lossy;
    relay.start(g_source + "/testbed/relay",
                {"--listen", QString::number(relayPort), "--to", QString::number(unitPort),
                 "--delay", QString::number(delay)});
    lossy.start(g_source + "/testbed/relay",
                {"--listen", QString::number(lossyPort), "--to", QString::number(unitPort),
                 "--delay", QString::number(delay), "--loss", QString::number(loss), "--seed",
                 "7"});
    relay.waitForStarted();
    lossy.waitForStarted();
    QThread::msleep(500);
    const QString agent = QStringLiteral("127.0.0.1:%1").arg(relayPort);
    const QString lossyAgent = QStringLiteral("127.0.0.1:%1").arg(lossyPort);
    // Nothing answers here: the unit is dead.
    const QString deadAgent = QStringLiteral("127.0.0.1:%1").arg(base + 52);
    // Comes before the first walk, and so before concurrentFloor opens sessions from twenty
    // threads at once.
    SnmpInitialize();

    std::printf("Relay: %g ms round trip; SNMP time-out %s ms, %s retry. Times are wall clock.\n",
                delay, kTimeout, kRetries);
    std::printf("%-52s %10s %10s %8s\n", "case", "ours", "floor", "ratio");
    Result r;
    // Warm the simulator's indexes of every data file.
    if (wanted("PortMaster"))
        floorWalk(agent, "portmaster1000", kPortColumns);
    if (wanted("Ascend"))
        floorWalk(agent, "ascend300", kAscendColumns);
    if (wanted("refused")) {
        floorWalk(agent, "ascend300r", kAscendColumns);
        floorWalk(agent, "versanet300r", kVersaNetColumns);
    }
    if (wanted("group"))
        floorWalk(agent, "pm40", kPortColumns);

    double ours = 0, floor = 0;
    if (wanted("PortMaster")) {
        // The poll and its floor go through the same relay to the same data, one after the other,
        // so the delay weighs on both alike.
        ours = seconds([&] { r = runWorker(RunKind::Unit, agent, "portmaster1000", {}); });
        floor = seconds([&] { floorWalk(agent, "portmaster1000", kPortColumns); });
        line(qPrintable(QStringLiteral("PortMaster, %1 sessions").arg(r.rows)), ours, floor,
             "<= 1.1 x", r);

        // The same unit with its walk asked by GetBulk, against the same get-next floor.
        WriteProfileInt("QuorviaSettings", "UseGetBulk", 1);
        if (repetitions > 0)
            WriteProfileInt("QuorviaSettings", "BulkRepetitions", repetitions);
        ours = seconds([&] { r = runWorker(RunKind::Unit, agent, "portmaster1000", {}); });
        // Switched off again at once, or the cases that follow would no longer be compared
        // get-next against get-next.
        WriteProfileInt("QuorviaSettings", "UseGetBulk", 0);
        const QByteArray target = QStringLiteral("<= 1.1 x; %1 rows a GetBulk")
                                      .arg(GetProfileInt("QuorviaSettings", "BulkRepetitions", 10))
                                      .toLatin1();
        line(qPrintable(QStringLiteral("PortMaster, %1 sessions, GetBulk").arg(r.rows)), ours,
             floor, target.constData(), r);
    }
    if (wanted("Ascend")) {
        ours = seconds([&] { r = runWorker(RunKind::Unit, agent, "ascend300", {}); });
        floor = seconds([&] { floorWalk(agent, "ascend300", kAscendColumns); });
        line(qPrintable(QStringLiteral("Ascend, %1 sessions").arg(r.rows)), ours, floor, "<= 1.3 x",
             r);
    }
    // Every per-row get refused (noSuchName), as for ports without counters: each refusal is
    // an answer, so it costs a round trip, not a time-out.
    if (wanted("refused")) {
        ours = seconds([&] { r = runWorker(RunKind::Unit, agent, "ascend300r", {}); });
        floor = seconds([&] { floorWalk(agent, "ascend300r", kAscendColumns); });
        line(qPrintable(QStringLiteral("Ascend, %1 sessions, counters refused").arg(r.rows)), ours,
             floor, "<= 1.1 x", r);
        ours = seconds([&] { r = runWorker(RunKind::Unit, agent, "versanet300r", {}); });
        floor = seconds([&] { floorWalk(agent, "versanet300r", kVersaNetColumns); });
        line(qPrintable(QStringLiteral("VersaNet, %1 sessions, counters refused").arg(r.rows)),
             ours, floor, "<= 1.1 x", r);
    }
    if (wanted("group")) {
        // The group runs find their units in this file, so it has to be written before the first
        // of them.
        writeGroups(agent, deadAgent);
        ours = seconds([&] { r = runWorker(RunKind::Group, {}, {}, "twenty"); });
        floor = concurrentFloor(20, agent, "pm40");
        line(qPrintable(QStringLiteral("group, 20 units, %1 sessions").arg(r.rows)), ours, floor,
             "<= 1.2 x", r);

        ours = seconds([&] { r = runWorker(RunKind::Group, {}, {}, "twentyone"); });
        const double oneUnit = seconds([&] { floorWalk(agent, "pm40", kPortColumns); });
        // What the dead unit alone costs, (1 + 1) tries of 1000 ms = 2 s, plus one live walk. If
        // that walk takes 0.8 s the floor is 2.8 s and the target of 1.5 x allows 4.2 s. Dividing
        // by 1000.0 keeps fractions of a second.
        floor = (atoi(kRetries) + 1) * atoi(kTimeout) / 1000.0 + oneUnit;
        line(qPrintable(QStringLiteral("group, 20 units + 1 dead, %1 sessions").arg(r.rows)), ours,
             floor, "<= 1.5 x", r);

        // Writes the same groups again with the live units behind the lossy relay. The floor below
        // goes through that relay too, so both sides meet dropped packets.
        writeGroups(lossyAgent, deadAgent);
        ours = seconds([&] { r = runWorker(RunKind::Group, {}, {}, "twenty"); });
        floor = concurrentFloor(20, lossyAgent, "pm40");
        line(qPrintable(
                 QStringLiteral("group, 20 units at %1% loss, %2 sessions").arg(loss).arg(r.rows)),
             ours, floor, "none given", r);
    }
    if (wanted("accel-ppp"))
        accelCase(home.filePath("snmpd"), delay, base + 53);
    if (wanted("show"))
        showCase(cli, home.path(), 100000);

    // Both relays are told to stop before either is waited for, so they shut down side by side.
    // The network is stopped last, while its state directory still exists.
    relay.terminate();
    lossy.terminate();
    relay.waitForFinished();
    lossy.waitForFinished();
    runTool(g_source + "/testbed/network", {"stop", "--state", state});
    return 0;
}
