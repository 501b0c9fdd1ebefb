/*
 * Runs a collection on a worker: one unit, a group of units or just the system information.
 * threadProc picks the run; GetMQUORInfo calls GetInfo for each unit of the group, and GetInfo
 * identifies the unit, calls the collector for its make and hands the rows to the document. The
 * document is reached through withDoc, which holds a lock and refuses once Kill has been called,
 * so a false result means the run must end. Collectors share WalkNext, checkInterrupt and noteWalk
 * for stepping, stopping and recording an incomplete read. Results reach the window as signals,
 * which are held back after a kill.
 */
#include "GetInfoThread.h"

#include "GroupsFile.h"
#include "HostLookup.h"
#include "QuorviaDoc.h"
#include "Snmp.h"
#include "UnitType.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/SettingsStore.h"
#include "app/TextConvert.h"
#include "view/Reports.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>

#include <ctime>

CGetInfoThread::CGetInfoThread(CHostParams* hostParams, CQuorviaDoc* doc, QObject* parent)
    : QObject(parent), m_pHostParams(hostParams), m_pDoc(doc) {}

CGetInfoThread::~CGetInfoThread() {
    joinOrDetach();
}

// Taking the lock makes this wait for a withDoc call in progress. Once it returns, no later
// withDoc call will touch the document, so the document can then go away.
void CGetInfoThread::Kill() {
    std::lock_guard lock(m_docAccess);
    m_hKill.store(true);
}

// The kill flag is tested under the same lock that Kill takes; testing it before locking would let
// the document vanish in between. f runs with the lock held, so slow work such as SNMP requests or
// name lookups is done outside it.
bool CGetInfoThread::withDoc(const std::function<void(CQuorviaDoc&)>& f) {
    std::lock_guard lock(m_docAccess);
    if (killed() || !m_pDoc)
        return false;
    f(*m_pDoc);
    return true;
}

// The unit's strings in a status text are escaped where they are put in; the identification
// line is made of them only.
void CGetInfoThread::sendStatus(const QString& text) {
    // The text is kept even when no signal goes out: notePoll uses the last one as the reason for
    // an unreachable unit.
    m_strStatus = text;
    if (!killed())
        Q_EMIT status(text);
}

void CGetInfoThread::sendIdentification(const QString& text) {
    if (!killed())
        Q_EMIT identification(VisibleText(text));
}

// These two use the texts GetInfo copied at the start of the unit, so a walk keeps the same values
// to its end.
int CGetInfoThread::timeoutMs() const {
    return DecimalTextToInt(m_strTimeout);
}
int CGetInfoThread::retries() const {
    return DecimalTextToInt(m_strRetries);
}
// Unlike timeoutMs and retries, these two read the window's fields at each call, so a change made
// during a walk counts from the next counter request.
int CGetInfoThread::settingsTimeoutMs() const {
    return DecimalTextToInt(m_pHostParams->get().timeout);
}
int CGetInfoThread::settingsRetries() const {
    return DecimalTextToInt(m_pHostParams->get().retries);
}

// Mode 1 starts a walk, 3 takes the next row and 2 closes it. After a kill the result is 0, the
// same as at the end of a table, so a caller that would go on to other work has to check for the
// kill itself.
int CGetInfoThread::WalkNext(oid_var* items, int count, int mode) {
    if (killed() || !m_walk)
        return 0;
    // The limits are set at the start only and hold for the whole walk.
    if (mode == 1) {
        m_walk->maxRows = m_nWalkMaxRows;
        m_walk->maxMs = m_nWalkMaxMs;
    }
    return SnmpGetNext(*m_walk, items, count, mode, m_strHost, m_strCommunity, timeoutMs(),
                       retries());
}

// row is called once for each row read, with the values already in the variables that items points
// to. It returns false when it needs no more rows. A row that it skips must still return true, or
// the walk would end there.
void CGetInfoThread::WalkRows(oid_var* items, int count, const std::function<bool()>& row) {
    sendStatus(QStringLiteral("Retrieving User Information . . ."));
    int more = WalkNext(items, count, 1);
    if (!more) {
        sendStatus(QStringLiteral("Cannot Retrieve Call Status Information"));
        noteWalk(QStringLiteral("session table"), true);
        WalkNext(nullptr, 0, 2);
        return;
    }
    while (more) {
        const Check check = checkInterrupt();
        if (check == Killed)
            return;
        if (check == Halt)
            break;
        const bool goOn = row();
        // The step is taken even when row wants no more, and only then does the loop end.
        more = WalkNext(items, count, 3);
        if (!goOn)
            break;
    }
    noteWalk(QStringLiteral("session table"), true);
    WalkNext(nullptr, 0, 2);
}

// The name used in messages: alias first, then the window's title, then the host. GetInfo empties
// the title in a group run, so a unit without an alias goes by its host there.
QString CGetInfoThread::unitName() const {
    if (!m_strAlias.isEmpty())
        return m_strAlias;
    return m_strTitle.isEmpty() ? m_strHost : m_strTitle;
}

// Turns the way a walk ended into the unit's read result; an end not named in the switch records
// nothing. Callers run it before they close the walk, while m_walk describes the walk just made.
void CGetInfoThread::noteWalk(const QString& table, bool sessionTable) {
    if (killed() || !m_walk)
        return;
    using End = CSnmpWalk::End;
    const int rows = m_walk->rows;
    QString why;
    switch (m_walk->end) {
    case End::NoAnswer:
    case End::Failed:
        // A session table that breaks off after 40 rows gives "Incomplete session table from ...:
        // no answer after 40 rows". With 0 rows it becomes "Cannot read the session table from
        // ...: no answer" and counts as failed.
        why = rows ? QStringLiteral("no answer after %1 rows").arg(rows)
                   : QStringLiteral("no answer");
        break;
    case End::RowLimit:
        why = QStringLiteral("stopped at the limit of %1 rows").arg(rows);
        break;
    case End::TimeLimit:
        why = QStringLiteral("stopped at the limit of %1 seconds, after %2 rows")
                  .arg(m_nWalkMaxMs / 1000)
                  .arg(rows);
        break;
    default:
        return;
    }
    // A walk that ran into its own row or time limit is incomplete, not failed, even with no rows,
    // because the unit did not refuse the table.
    const bool failed =
        sessionTable && rows == 0 && m_walk->end != End::RowLimit && m_walk->end != End::TimeLimit;
    const QString text =
        failed ? QStringLiteral("Cannot read the %1 from %2: %3").arg(table, unitName(), why)
               : QStringLiteral("Incomplete %1 from %2: %3").arg(table, unitName(), why);
    // The first thing that went wrong is what the unit's result says.
    if (m_nUnitRead == ReadComplete) {
        m_nUnitRead = failed ? ReadFailed : ReadIncomplete;
        m_strUnitReadText = text;
    }
    sendStatus(text);
}

// Collectors call this between requests. Killed means leave at once without touching the document;
// Halt means end the walk but keep the rows read so far; Go means carry on. In a group run Halt
// also sets the document's abort flag, which GetMQUORInfo reads after the unit.
CGetInfoThread::Check CGetInfoThread::checkInterrupt() {
    if (killed())
        return Killed;
    if (m_bUnreachable || stopRequested()) {
        m_bStopped = 1;
        if (m_bMulti)
            withDoc([](CQuorviaDoc& d) { d.m_bAbortGroup = 1; });
        return Halt;
    }
    return Go;
}

QString CGetInfoThread::hostNameFor(const QString& address) {
    // The all-zero address stands for no address, so no lookup is spent on it. The result is then
    // empty, as it is when resolving is switched off.
    if (!m_bResolveHosts || address.isEmpty() || address == QLatin1String("000.000.000.000"))
        return QString();
    sendStatus(QStringLiteral("Resolving: [") + VisibleText(address) + ']');
    return HostNameForAddress(address);
}

int CGetInfoThread::threadProc() {
    m_hStop.store(false);
    m_strStatLogError.clear();
    m_csaIncompleteUnits.clear();
    m_csaIncompleteTexts.clear();
    m_nFailedUnits = 0;
    int useStored = 0;
    // Read before the run, because GetInfo sets the document's flag back to 0 and the test after
    // the switch needs the earlier value.
    if (!withDoc([&](CQuorviaDoc& d) { useStored = d.m_bUseStored; }))
        return 0;
    switch (m_nKind) {
    case RunUnit:
        GetInfo();
        break;
    case RunGroup:
        GetMQUORInfo();
        break;
    case RunSystemInfo: {
        const CHostParams::Fields hp = m_pHostParams->get();
        if (hp.polledAddress.isEmpty())
            sendStatus(QStringLiteral("Info Aborted. No Host Specified!"));
        else
            m_nUnitType = GetSystemInfo(hp.polledAddress, hp.community, hp.timeout, hp.retries);
        break;
    }
    default:
        break;
    }
    if ((m_nKind == RunUnit || m_nKind == RunGroup) && !useStored && !killed())
        Q_EMIT stopStatusTimer();
    // The statistics were written during the run; clearing them here keeps the next run's log from
    // repeating these units.
    m_csaStatUnit.clear();
    m_csaStatUnit.squeeze();
    m_csaStatCount.clear();
    m_csaStatCount.squeeze();
    // A system information run leaves the busy flag to the collection worker.
    if (m_nKind != RunSystemInfo)
        m_bBusy.store(false);
    return 0;
}

void CGetInfoThread::threadDone() {
    if (!killed())
        Q_EMIT runEnded();
}

// Polls one unit from start to finish. In a group run it is called once per unit and leaves the
// closing work, such as the log, the busy flag and the final completion signal, to GetMQUORInfo.
int CGetInfoThread::GetInfo() {
    m_bBusy.store(true);
    m_bUnreachable = 0;
    m_bStopped = 0;
    // The window's current values: a time-out changed in the options counts from this run on.
    const CHostParams::Fields hp = m_pHostParams->get();
    m_strTimeout = hp.timeout;
    m_strRetries = hp.retries;
    m_bResolveHosts = hp.list.resolveHosts;
    m_nWalkMaxRows = Value(Setting::WalkMaxRows);
    m_nWalkMaxMs = Value(Setting::WalkMaxSeconds) * 1000;
    m_nUnitRead = ReadComplete;
    m_strUnitReadText.clear();
    ClearCSAArrays();
    // The counters are zeroed before the first request so that notePoll reads the figures of this
    // unit alone.
    SnmpThreadCounters() = {};
    QElapsedTimer pollClock;
    pollClock.start();

    int logSwitch = 0;
    QString title;
    const bool alive = withDoc([&](CQuorviaDoc& d) {
        m_bMulti = d.m_bMulti;
        m_bUseStored = d.m_bUseStored;
        // A group run or a stored unit takes its target from the document; otherwise the window's
        // fields are used and copied back to it. The stored flag is used up here and serves one
        // poll.
        if (m_bMulti || m_bUseStored) {
            m_strHost = d.m_strHost;
            m_strCommunity = d.m_strCommunity;
            m_strAlias = d.m_strAlias;
            d.m_bUseStored = 0;
        } else {
            m_strHost = d.m_strHost = hp.polledAddress;
            m_strCommunity = d.m_strCommunity = hp.community;
            m_strAlias.clear();
        }
        // A stored target without a host falls back to the address in the window, so host and
        // community are replaced together.
        if (m_strHost.isEmpty()) {
            m_strHost = d.m_strHost = hp.polledAddress;
            m_strCommunity = d.m_strCommunity = hp.community;
        }
        logSwitch = d.m_bCKLog;
        title = d.m_strTitle;
        m_strTitle = m_bMulti ? QString() : title;
        m_walk = d.walkState();
        if (!m_bMulti)
            d.m_unitPolls.clear();
    });
    if (!alive)
        return 0;

    // The make can be a known one even when the unit gave no answer. m_bUnreachable is then set,
    // and collectors such as DoPatton stop at their first checkInterrupt, before any walk.
    m_nUnitType = GetSystemInfo(m_strHost, m_strCommunity, m_strTimeout, m_strRetries);
    if (killed())
        return 0;
    switch (m_nUnitType) {
    case MakeAscend:
        DoAscend();
        break;
    case MakePortMaster:
        DoLucent();
        break;
    case MakePatton:
        DoPatton();
        break;
    case MakeVersaNet:
        DoVersaNet();
        break;
    case MakeCisco:
        DoCisco();
        break;
    case MakeThreeCom:
        DoThreeCom();
        break;
    default:
        break;
    }
    if (killed())
        return 0;

    FreeCSAArrays();
    // Cells a collector left unset become empty text, so later units' rows stay aligned.
    fillUnsetCells();
    if (!withDoc([&](CQuorviaDoc& d) { d.takeUnit(*this, m_bMulti != 0); }))
        return 0;
    // A group run passes the host as written in the groups file, not the resolved address, so the
    // poll gets the same key as an entry for a failed lookup.
    notePoll(m_strAlias, m_bMulti ? m_strUnitHost : m_strHost, pollClock.elapsed());
    if (m_nUnitRead != ReadComplete) {
        m_csaIncompleteUnits.append(unitName());
        m_csaIncompleteTexts.append(m_strUnitReadText);
        m_nFailedUnits += m_nUnitRead == ReadFailed ? 1 : 0;
        withDoc([&](CQuorviaDoc& d) { d.m_csaIncomplete.append(m_strUnitReadText); });
        // The last word on the unit, so it stays in the status pane.
        if (!m_bStopped)
            sendStatus(m_strUnitReadText);
    }
    if (m_bStopped)
        sendStatus(QStringLiteral("Stopped!"));
    if (killed())
        return 0;
    Q_EMIT unitFinished(m_strAlias, m_bUnreachable != 0, int(m_csaUsername.size()), m_nUnitRead);
    // completion(false) says one unit is done, completion(true) that the whole run is.
    Q_EMIT completion(false);

    if (logSwitch) {
        // The title serves as the name in the statistics only now, after notePoll and unitFinished
        // have used the alias.
        if (!m_bMulti)
            m_strAlias = title;
        m_csaStatUnit.append(m_strAlias);
        m_csaStatCount.append(QString::number(m_csaUsername.size()));
    }
    if (!m_bMulti) {
        m_bBusy.store(false);
        writeStatLog();
        if (!killed())
            Q_EMIT completion(true);
    }
    return 0;
}

int CGetInfoThread::GetMQUORInfo() {
    m_bBusy.store(true);
    QString group;
    int readOk = 0;
    const CHostParams::Fields hp = m_pHostParams->get();
    if (!withDoc([&](CQuorviaDoc& d) {
            d.m_bAbortGroup = 0;
            // The group is settled before the loop, as the first GetInfo call resets m_bUseStored.
            if (d.m_bUseStored)
                group = d.m_strGroupName;
            else
                group = d.m_strGroupName = hp.groupName;
            d.ClearDataArrays();
            d.m_unitPolls.clear();
        }))
        return 0;
    // The file is read outside the table lock: a syntax error puts a message before the user,
    // and the window must be able to close (and kill this run) while it is up.
    CGroupLists read;
    readOk = ReadGroupsFile(ConfigFilePath(), read);
    if (!withDoc([&](CQuorviaDoc& d) {
            static_cast<CGroupLists&>(d) = read;
            d.m_csaPolledAlias.clear();
            d.m_csaPolledHost.clear();
            d.m_csaPolledCommunity.clear();
            d.m_csaPolledPassword.clear();
            d.m_csaPolledAddress.clear();
        }))
        return 0;
    m_bGroupsFileFailed = readOk ? 0 : 1;
    if (!readOk)
        return 1;

    // The loop works on a copy, so the lock is not held while units are polled and the indexes
    // stay valid if the document's lists change meanwhile.
    CGroupLists units;
    if (!withDoc([&](CQuorviaDoc& d) { units = d; }))
        return 0;
    // Counted beforehand so that unitStarted can report a position such as 2 of 5; number counts
    // only units of this group, while i runs over all of them.
    const int total = int(units.m_csaUnitGroup.count(group));
    int number = 0;
    for (int i = 0; i < units.m_csaUnitGroup.size(); ++i) {
        if (units.m_csaUnitGroup.at(i) != group)
            continue;
        if (!killed())
            Q_EMIT unitStarted(units.m_csaUnitAlias.at(i), units.m_csaUnitHost.at(i), ++number,
                               total);
        const QString address = ResolveIP(units.m_csaUnitHost.at(i));
        // GetInfo takes its target from these document fields in a group run, so they are set
        // before the call.
        if (!withDoc([&](CQuorviaDoc& d) {
                d.m_strCommunity = units.m_csaUnitCommunity.at(i);
                d.m_strAlias = units.m_csaUnitAlias.at(i);
                d.m_strHost = address;
            }))
            return 0;
        // An unresolved host is reported and logged as unreachable, and the group goes on with the
        // next unit. It gets no entry in the polled lists below.
        if (address == QLatin1String("NONE")) {
            sendStatus(
                QStringLiteral("Host Not defined in DNS.\n\rCheck your hostname and try again."));
            if (!killed())
                Q_EMIT unitFinished(units.m_csaUnitAlias.at(i), true, 0);
            CUnitPoll poll;
            poll.alias = units.m_csaUnitAlias.at(i);
            poll.host = units.m_csaUnitHost.at(i);
            poll.state = CUnitPoll::State::Unreachable;
            poll.text = QStringLiteral("Host Not defined in DNS.");
            if (!withDoc([&](CQuorviaDoc& d) {
                    poll.lastAnswered = d.m_lastAnswered.value(poll.alias + '\n' + poll.host);
                    d.m_unitPolls.append(poll);
                }))
                return 0;
            continue;
        }
        m_strUnitHost = units.m_csaUnitHost.at(i);
        GetInfo();
        int abort = 0;
        if (!withDoc([&](CQuorviaDoc& d) { abort = d.m_bAbortGroup; }))
            return 0;
        if (abort)
            break;
        // These lists are parallel, one entry for each polled unit. The address is read back from
        // the document because GetInfo may have replaced an empty host. A unit that aborts the
        // group is left out.
        if (!withDoc([&](CQuorviaDoc& d) {
                d.m_csaPolledAlias.append(units.m_csaUnitAlias.at(i));
                d.m_csaPolledHost.append(units.m_csaUnitHost.at(i));
                d.m_csaPolledCommunity.append(units.m_csaUnitCommunity.at(i));
                d.m_csaPolledPassword.append(units.m_csaUnitPassword.at(i));
                d.m_csaPolledAddress.append(d.m_strHost);
            }))
            return 0;
    }
    // One log covers the whole group, and it is written after an abort too.
    writeStatLog();
    int autoHangup = 0, sessionLimit = 0, abort = 0, rows = 0;
    if (!withDoc([&](CQuorviaDoc& d) {
            autoHangup = d.m_bAutoHangup;
            sessionLimit = d.m_nSesLimit;
            abort = d.m_bAbortGroup;
            rows = d.rowCount();
        }))
        return 0;
    // A limit of 0 sets no threshold. With a limit of 50, 49 rows leave the sessions alone and 50
    // start the hang-up. DoAutoHangUp stands last, so it runs only when the other conditions hold.
    if (autoHangup && !abort && (sessionLimit == 0 || rows >= sessionLimit) && DoAutoHangUp() != 0)
        sendStatus(QStringLiteral("An Error occurred performing Automatic Hang-up."));
    if (killed())
        return 0;
    m_bBusy.store(false);
    if (!killed())
        Q_EMIT completion(true);
    return 0;
}

void CGetInfoThread::notePoll(const QString& alias, const QString& host, qint64 durationMs) {
    const CSnmpCounters counters = SnmpThreadCounters();
    CUnitPoll poll;
    poll.alias = alias;
    poll.host = host;
    // An unreachable unit gets make 0, since m_nUnitType may come from a description read earlier.
    poll.make = m_bUnreachable ? 0 : m_nUnitType;
    poll.sessions = int(m_csaUsername.size());
    poll.durationMs = durationMs;
    poll.requests = counters.requests;
    poll.timeouts = counters.timeouts;
    poll.retries = counters.retries;
    const bool recognised = poll.make != 0 && poll.make != MakeThreeCom;
    poll.state = UnitPollState(!m_bUnreachable, recognised, m_nUnitRead != ReadComplete,
                               poll.retries, poll.timeouts, durationMs, Value(Setting::SlowPollMs));
    if (m_bUnreachable)
        poll.text = m_strStatus;
    else if (m_nUnitRead != ReadComplete)
        poll.text = m_strUnitReadText;
    withDoc([&](CQuorviaDoc& d) {
        // The line break keeps the two parts apart: alias "ab" with host "c" and alias "a" with
        // host "bc" give different keys. GetMQUORInfo builds the same key for failed lookups, so
        // both must change together.
        const QString key = alias + '\n' + host;
        // The time is stored before it is read back, so a unit that answered shows the present
        // time and a silent one the time of its last answer.
        if (!m_bUnreachable)
            d.m_lastAnswered.insert(key, QDateTime::currentDateTime());
        poll.lastAnswered = d.m_lastAnswered.value(key);
        d.m_unitPolls.append(poll);
    });
}

void CGetInfoThread::writeStatLog() {
    int on = 0, rows = 0;
    QString file;
    if (!withDoc([&](CQuorviaDoc& d) {
            on = d.m_bCKLog;
            file = d.m_strLogFileName;
            rows = d.rowCount();
        }))
        return;
    if (!on)
        return;
    // The document's own file name goes first; the setting is used when that is empty.
    if (file.isEmpty())
        file = Value(Setting::RefreshLogFileName);
    QString error;
    if (!DumpStatLog(file, m_csaStatUnit, m_csaStatCount, rows, &error, m_csaIncompleteUnits)) {
        m_strStatLogError = error;
        sendStatus(QStringLiteral("Unable to write the statistics log ") + error);
    }
}

// Reads the five system values straight into the members that the collectors use for their
// identification lines. A failure is reported through m_bUnreachable, not through the return
// value.
int CGetInfoThread::GetSystemInfo(const QString& host, const QString& community,
                                  const QString& timeout, const QString& retries) {
    sendStatus(QStringLiteral("Retrieving System Information . . ."));
    if (killed())
        return 0;
    oid_var items[5] = {{".1.3.6.1.2.1.1.1.0", &m_strSysDescr},
                        {".1.3.6.1.2.1.1.3.0", &m_strSysUpTime},
                        {".1.3.6.1.2.1.1.4.0", &m_strSysContact},
                        {".1.3.6.1.2.1.1.5.0", &m_strSysName},
                        {".1.3.6.1.2.1.1.6.0", &m_strSysLocation}};
    const bool ok = SnmpGet(items, 5, host, community, DecimalTextToInt(timeout),
                            DecimalTextToInt(retries)) == 1;
    if (ok) {
        m_strStatus = QStringLiteral("System Information Retrieved");
    } else {
        m_strStatus = QStringLiteral("Error Retrieving System Information.");
        m_bUnreachable = 1;
    }
    if (killed())
        return 0;
    sendStatus(m_strStatus);
    if (ok)
        Q_EMIT systemInfoRead(
            {"System Name:", "Contact:", "Location:", "Uptime:", "Description:", "------------"},
            {m_strSysName, m_strSysContact, m_strSysLocation, m_strSysUpTime, m_strSysDescr,
             "------------------------"});
    // On a failed read this is the make of the last description read: callers that need to
    // know whether the unit answered look at m_bUnreachable.
    return UnitMakeFromDescription(m_strSysDescr);
}

// Formats the present local time: for 14:07:09, kind 0 has "02:07:09 PM" and kind 1 "14:07:09",
// while kind 2 gives the day alone. Any other kind gives empty text.
QString CGetInfoThread::GetTime(int kind) {
    const char* pattern = nullptr;
    switch (kind) {
    case 0:
        pattern = "%a %b %d %I:%M:%S %p %Y";
        break;
    case 1:
        pattern = "%m/%d/%Y %H:%M:%S";
        break;
    case 2:
        pattern = ".%m.%d.%Y";
        break;
    default:
        return QString();
    }
    const std::time_t now = std::time(nullptr);
    // localtime_r fills this caller's own structure, so another thread's conversion cannot
    // overwrite it.
    std::tm local{};
    localtime_r(&now, &local);
    char buf[128];
    const size_t n = std::strftime(buf, sizeof buf, pattern, &local);
    return QString::fromLocal8Bit(buf, qsizetype(n));
}

// Text that does not begin with a letter is taken for a numeric address and returned unchanged, as
// is empty text. A name is looked up and its first IPv4 address returned; "NONE" means that it has
// none.
QString CGetInfoThread::ResolveIP(const QString& host) {
    if (host.isEmpty() || !host.at(0).isLetter())
        return host;
    // Keep a ":port" behind the name.
    QString name = host, port;
    const int colon = int(host.lastIndexOf(':'));
    if (colon > 0) {
        name = host.left(colon);
        port = host.mid(colon);
    }
    // fromName blocks until the lookup ends, so callers must not hold the document lock here.
    const QHostInfo info = QHostInfo::fromName(name);
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a.toString() + port;
    return QStringLiteral("NONE");
}
