// The collection worker's runs: which units it polls, what reaches the document, and the
// completions its owner sees.
#include "HostileAgent.h"
#include "MessageRecorder.h"
#include "RunWaiter.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/LocalTime.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "groups/GroupsFile.h"
#include "run/GetInfoThread.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <mutex>

namespace {
struct Unit {
    QString alias, host, community;
};

// One field of every unit the last group run polled, in poll order.
QStringList polledField(const CQuorviaDoc& doc, QString CPolledUnit::*field) {
    QStringList out;
    for (const CPolledUnit& u : doc.m_polled)
        out << u.*field;
    return out;
}

void writeGroups(const QList<QPair<QString, QList<Unit>>>& groups) {
    QByteArray text = "[ZivavUzoz]\r\n";
    for (const auto& g : groups) {
        text += "[Group]\r\nGroupname=" + g.first.toUtf8() + "\r\n";
        for (const Unit& u : g.second)
            text += "Alias=" + u.alias.toUtf8() + "\r\nHost=" + u.host.toUtf8() +
                    "\r\nCommunity=" + u.community.toUtf8() + "\r\nPortmaster=pw-" +
                    u.alias.toUtf8() + "\r\n";
        text += "\r\n";
    }
    text += "[EndZivavUzoz]\r\n\r\n[DropDown]\r\n";
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A run of a worker over a document, with everything it reported.
struct Run {
    CHostParams hp;
    CQuorviaDoc doc;
    CGetInfoThread* w = new CGetInfoThread(&hp, &doc);
    QStringList statuses;
    QList<bool> completions; // ending flag of each completion, in order
    QList<bool> busyAtCompletion;
    std::mutex seen;
    Run() {
        QObject::connect(w, &CGetInfoThread::status, &doc,
                         [this](const QString& s) { statuses << s; });
        // Seen on the worker's thread as it reports, so the busy flag is read at that moment.
        QObject::connect(
            w, &CGetInfoThread::completion, &doc,
            [this](bool ending) {
                std::lock_guard lock(seen);
                completions << ending;
                busyAtCompletion << w->isBusy();
            },
            Qt::DirectConnection);
    }
    ~Run() {
        w->Kill();
        CThreadWrapper::dispose(w);
    }
    QString logFile() const { return QDir(CurrentPath()).filePath("stats" + GetTime(2) + ".log"); }
    bool go(RunKind kind) {
        CRunWaiter ended(w);
        if (!w->start(kind))
            return false;
        if (!ended.waitFor(1))
            return false;
        QCoreApplication::processEvents(); // deliver queued completions
        return true;
    }
};
} // namespace

class TestWorker : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void singleUnit() {
        Run r;
        r.hp.set({"pm", m_tb.endpoint("portmaster"), "portmaster", "", "300", "1"});
        r.doc.m_csaUsername = {"stale row"};
        r.doc.m_strTitle = "pm";
        QVERIFY(r.go(RunKind::Unit));
        QCOMPARE(r.completions, QList<bool>({false, true}));
        QCOMPARE(r.busyAtCompletion.last(), false);
        QCOMPARE(r.doc.m_strHost, m_tb.endpoint("portmaster"));
        QCOMPARE(r.doc.m_strCommunity, QString("portmaster"));
        // Collected rows replace the table, every column one cell per row.
        QVERIFY(r.doc.rowCount() > 0);
        QVERIFY(!r.doc.m_csaUsername.contains("stale row"));
        for (int c = 0; c < CSessionTable::kTextColumns; ++c)
            QCOMPARE(r.doc.textColumn(c).size(), r.doc.rowCount());
        // A single unit has no alias.
        QCOMPARE(r.doc.m_csaAlias, QStringList(r.doc.rowCount()));
        QCOMPARE(r.statuses.first(), QString("Retrieving System Information . . ."));
        QVERIFY(!r.w->isBusy());
    }

    // A unit that stops answering after an earlier run of the same worker read it: nothing
    // from that run is taken for it (make, identification, texts), and the run is not counted
    // as stopped.
    void unreachableUnit() {
        Run r;
        QStringList ids;
        QObject::connect(r.w, &CGetInfoThread::identification, &r.doc,
                         [&ids](const QString& s) { ids << s; });
        r.hp.set({"x", m_tb.endpoint("cisco"), "cisco", "", "300", "1"});
        QVERIFY(r.go(RunKind::Unit));
        QVERIFY(r.doc.rowCount() > 0);
        QCOMPARE(ids.size(), 1);

        r.hp.set({"x", m_tb.endpoint("cisco"), "wrong", "", "300", "1"});
        r.doc.ClearDataArrays(); // as the window does before every single-unit run
        r.statuses.clear();
        r.completions.clear();
        ids.clear();
        QSignalSpy finished(r.w, &CGetInfoThread::unitFinished);
        QVERIFY(r.go(RunKind::Unit));
        QCOMPARE(r.completions, QList<bool>({false, true}));
        QCOMPARE(r.doc.rowCount(), 0);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QVERIFY(ids.isEmpty());
        QCOMPARE(r.statuses, QStringList({"Retrieving System Information . . .",
                                          "Error Retrieving System Information."}));
        const CRunOutcome o = r.w->outcome();
        QCOMPARE(o.end, CRunOutcome::End::Completed);
        QCOMPARE(o.units.size(), 1);
        QCOMPARE(o.units.at(0).make, 0);
        QVERIFY(!o.units.at(0).stopped);
    }

    // A unit that answers but whose table cannot be read: the reason is the last word on the
    // unit in the status line, and it goes with the unit to the owner and the document.
    void failedRead() {
        Run r;
        const QString ascend = m_tb.endpoint("ascend");
        r.hp.set({"asc", ascend, "ascend-notimeup", "", "300", "1"});
        QSignalSpy finished(r.w, &CGetInfoThread::unitFinished);
        QVERIFY(r.go(RunKind::Unit));
        const QString why = "Cannot read the session table from " + ascend +
                            ": its total time up was refused (noSuchName)";
        QCOMPARE(r.statuses.mid(r.statuses.size() - 2),
                 QStringList({"Unable To Retrieve Total Time Up.", why}));
        QCOMPARE(r.completions, QList<bool>({false, true}));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        QCOMPARE(finished.at(0).at(3).value<ReadState>(), ReadState::Failed);
        const CRunOutcome o = r.w->outcome();
        QCOMPARE(o.units.size(), 1);
        QCOMPARE(o.units.at(0).read, ReadState::Failed);
        QCOMPARE(o.units.at(0).readText, why);
        QCOMPARE(r.doc.m_csaIncomplete, QStringList({why}));
    }

    // Stop pressed at a single unit's first user: the rows read so far reach the table,
    // "Stopped!" follows and the run ends as stopped.
    void stopMidUnit() {
        Run r;
        r.hp.set({"pm", m_tb.endpoint("portmaster"), "portmaster", "", "300", "1"});
        std::atomic<bool> stopped{false};
        CGetInfoThread* w = r.w;
        QObject::connect(
            w, &CGetInfoThread::status, w,
            [w, &stopped](const QString& s) {
                if (s.startsWith("Retrieving Users: [") && !stopped.exchange(true))
                    w->Stop();
            },
            Qt::DirectConnection);
        QVERIFY(r.go(RunKind::Unit));
        QCOMPARE(r.doc.m_csaUsername, QStringList({"Alice"}));
        const qsizetype first = r.statuses.indexOf("Retrieving Users: [Alice]");
        QVERIFY(first >= 0);
        QCOMPARE(r.statuses.mid(first + 1), QStringList({"Stopped!"}));
        QCOMPARE(r.completions, QList<bool>({false, true}));
        const CRunOutcome o = r.w->outcome();
        QCOMPARE(o.end, CRunOutcome::End::Stopped);
        QCOMPARE(o.units.size(), 1);
        QVERIFY(o.units.at(0).stopped);
    }

    // A unit run of a group's unit polls the unit the document holds, whatever the host bar
    // says, and every row carries its alias.
    void unitOfGroup() {
        Run r;
        r.hp.set({"pm", m_tb.endpoint("portmaster"), "portmaster", "", "300", "1"});
        r.doc.m_bMulti = 1;
        r.doc.m_strHost = m_tb.endpoint("ascend");
        r.doc.m_strCommunity = "ascend";
        r.doc.m_strAlias = "pop1";
        QVERIFY(r.go(RunKind::Unit));
        QCOMPARE(r.doc.m_strHost, m_tb.endpoint("ascend"));
        QCOMPARE(r.doc.m_csaAlias, QStringList(5, "pop1"));
        QCOMPARE(r.doc.m_csaSession, QStringList({"1001", "1002", "1004", "1005", "1006"}));
    }

    void groupOfThree() {
        writeGroups({{"Other", {{"o1", m_tb.endpoint("ascend"), "ascend"}}},
                     {"Three",
                      {{"pm", m_tb.endpoint("portmaster"), "portmaster"},
                       {"3c", m_tb.endpoint("threecom"), "threecom"},
                       {"vn", m_tb.endpoint("versanet"), "versanet"}}}});
        Run r;
        r.hp.set({"", "", "", "Three", "300", "1"});
        r.doc.m_bMulti = 1;
        r.doc.m_bCKLog = 1;
        r.doc.m_strLogFileName = QDir(CurrentPath()).filePath("stats.log");
        QSignalSpy started(r.w, &CGetInfoThread::unitStarted);
        QVERIFY(r.go(RunKind::Group));
        // One completion per unit while busy, then the ending one after the flag cleared.
        QCOMPARE(r.completions, QList<bool>({false, false, false, true}));
        QCOMPARE(r.busyAtCompletion, QList<bool>({true, true, true, false}));
        QCOMPARE(started.size(), 3);
        QCOMPARE(started.at(2).at(2).toInt(), 3);
        QCOMPARE(started.at(2).at(3).toInt(), 3);
        QCOMPARE(r.doc.m_strGroupName, QString("Three"));
        QCOMPARE(polledField(r.doc, &CPolledUnit::alias), QStringList({"pm", "3c", "vn"}));
        QCOMPARE(polledField(r.doc, &CPolledUnit::password),
                 QStringList({"pw-pm", "pw-3c", "pw-vn"}));
        QCOMPARE(r.doc.m_polled.at(2).address, m_tb.endpoint("versanet"));
        // Rows are in unit order, each with its unit's alias.
        const int rows = r.doc.rowCount();
        QVERIFY(rows > 0);
        QCOMPARE(r.doc.m_csaAlias.size(), rows);
        QCOMPARE(r.doc.m_csaAlias.first(), QString("pm"));
        // The run's statistics line: one entry per unit, and the total of the table.
        QFile log(r.logFile());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray line = log.readAll();
        QVERIFY(line.endsWith(QStringLiteral(";pm;%1;3c;0;vn;%2;Total;%3\r\n")
                                  .arg(r.doc.m_csaAlias.count("pm"))
                                  .arg(r.doc.m_csaAlias.count("vn"))
                                  .arg(rows)
                                  .toLatin1()));
        QCOMPARE(line.count('\n'), 1);
        QCOMPARE(r.doc.m_csaAlias.last(), QString("vn"));
        QVERIFY(!r.doc.m_csaAlias.contains("3c"));
        QVERIFY(!r.doc.m_csaAlias.contains("o1"));
        for (int c = 0; c < CSessionTable::kTextColumns; ++c)
            QCOMPARE(r.doc.textColumn(c).size(), rows);

        // Refresh reuses the stored group, whatever the host bar holds now.
        r.hp.set({"", "", "", "Other", "300", "1"});
        r.doc.m_bUseStored = 1;
        r.completions.clear();
        QVERIFY(r.go(RunKind::Group));
        QCOMPARE(r.completions.size(), 4);
        QCOMPARE(polledField(r.doc, &CPolledUnit::alias), QStringList({"pm", "3c", "vn"}));
    }

    // Each unit of a group run is listed in file order with how its poll went.
    void unitPolls() {
        writeGroups({{"Health",
                      {{"pm", m_tb.endpoint("portmaster"), "portmaster"},
                       {"3c", m_tb.endpoint("threecom"), "threecom"},
                       {"dead", m_tb.endpoint("cisco"), "wrong"},
                       {"vn", m_tb.endpoint("versanet"), "versanet"}}}});
        Run r;
        r.hp.set({"", "", "", "Health", "200", "1"});
        r.doc.m_bMulti = 1;
        QVERIFY(r.go(RunKind::Group));
        QCOMPARE(r.doc.m_unitPolls.size(), 4);
        const CUnitPoll pm = r.doc.m_unitPolls.at(0), tc = r.doc.m_unitPolls.at(1),
                        dead = r.doc.m_unitPolls.at(2);
        QCOMPARE(pm.alias, QString("pm"));
        QCOMPARE(pm.host, m_tb.endpoint("portmaster"));
        QCOMPARE(pm.state, CUnitPoll::State::Answering);
        QCOMPARE(pm.sessions, int(r.doc.m_csaAlias.count("pm")));
        QVERIFY(pm.requests > 1);
        QCOMPARE(pm.timeouts + pm.retries, 0);
        QVERIFY(pm.lastAnswered.isValid());
        QCOMPARE(tc.state, CUnitPoll::State::NotRead);
        QCOMPARE(dead.state, CUnitPoll::State::Unreachable);
        QCOMPARE(dead.requests, 1);
        QCOMPARE(dead.timeouts, 1);
        QCOMPARE(dead.retries, 1);
        QVERIFY(!dead.lastAnswered.isValid());
        QCOMPARE(dead.text, QString("Error Retrieving System Information."));
        // One VersaNet port's counters are refused by the agent: the request that row shares
        // with others names it, so only that row goes without; a refusal is an answer, so it
        // costs no retry and the unit is not slow.
        const CUnitPoll vn = r.doc.m_unitPolls.at(3);
        QCOMPARE(vn.state, CUnitPoll::State::Answering);
        QCOMPARE(vn.retries + vn.timeouts, 0);
        QCOMPARE(r.doc.m_csaMTU.count("N/A"), 1);

        // A poll that takes longer than the slow mark is slow; the last answer is kept.
        Store(Setting::SlowPollMs, 1);
        r.doc.m_bUseStored = 1;
        QVERIFY(r.go(RunKind::Group));
        Store(Setting::SlowPollMs, 5000);
        QCOMPARE(r.doc.m_unitPolls.size(), 4);
        QCOMPARE(r.doc.m_unitPolls.at(0).state, CUnitPoll::State::Slow);
        QVERIFY(r.doc.m_unitPolls.at(0).lastAnswered >= pm.lastAnswered);
        QCOMPARE(UnitPollStateText(r.doc.m_unitPolls.at(2).state), QString("unreachable"));
    }

    void groupEdgeCases() {
        writeGroups(
            {{"G", {{"nodns", "bad host", "c"}, {"cisco", m_tb.endpoint("cisco"), "cisco"}}}});
        {
            // A name the file does not hold (names are matched exactly) is an error: nothing is
            // polled, the window is told so in its status line and no completion comes.
            Run r;
            r.hp.set({"", "", "", "g", "300", "1"});
            r.doc.m_bMulti = 1;
            QVERIFY(r.go(RunKind::Group));
            QCOMPARE(r.completions, QList<bool>());
            QCOMPARE(r.w->outcome().end, CRunOutcome::End::UnknownGroup);
            QCOMPARE(r.statuses,
                     QStringList({"No group \"g\" in the groups file " + ConfigFilePath()}));
            QCOMPARE(r.doc.rowCount(), 0);
            QVERIFY(!r.w->isBusy());
        }
        {
            // A unit whose host does not resolve is skipped and not counted as polled.
            Run r;
            r.hp.set({"", "", "", "G", "300", "1"});
            r.doc.m_bMulti = 1;
            QVERIFY(r.go(RunKind::Group));
            QVERIFY(r.statuses.contains(
                "Host Not defined in DNS.\n\rCheck your hostname and try again."));
            QCOMPARE(r.completions, QList<bool>({false, true}));
            QCOMPARE(polledField(r.doc, &CPolledUnit::alias), QStringList({"cisco"}));
            QCOMPARE(r.w->outcome().problems(),
                     QStringList({"nodns (bad host): host not defined in DNS"}));
        }
        {
            // Units that do not answer, before and after one that does, give no rows and the
            // run goes on with the next unit: every answering unit's rows are in the table,
            // nothing is taken as a stop, and each silent unit is named.
            writeGroups({{"G",
                          {{"dead", m_tb.endpoint("patton"), "wrong"},
                           {"cisco", m_tb.endpoint("cisco"), "cisco"},
                           {"dead2", m_tb.endpoint("patton"), "wrong"},
                           {"pm", m_tb.endpoint("portmaster"), "portmaster"}}}});
            Run r;
            r.hp.set({"", "", "", "G", "300", "1"});
            r.doc.m_bMulti = 1;
            r.doc.m_bAutoHangup = 1;
            r.doc.m_nSesLimit = 1000; // the pass is due, but finds too few rows to run
            QVERIFY(r.go(RunKind::Group));
            QCOMPARE(polledField(r.doc, &CPolledUnit::alias),
                     QStringList({"dead", "cisco", "dead2", "pm"}));
            QCOMPARE(r.doc.m_bAbortGroup, 0);
            QCOMPARE(r.completions, QList<bool>({false, false, false, false, true}));
            QVERIFY(!r.statuses.contains("Stopped!"));
            QVERIFY(r.doc.m_csaAlias.contains("cisco"));
            QVERIFY(r.doc.m_csaAlias.contains("pm"));
            QCOMPARE(r.w->outcome().end, CRunOutcome::End::Completed);
            QCOMPARE(r.w->outcome().unreachableUnits(), 2);
            const QString patton = m_tb.endpoint("patton");
            QCOMPARE(r.w->outcome().problems(), QStringList({"dead (" + patton + "): no answer",
                                                             "dead2 (" + patton + "): no answer"}));
            // A silent unit is not taken for the make of the unit read before it.
            QCOMPARE(r.w->outcome().units.at(2).make, 0);
        }
    }

    // Units polled at the same time give the owner exactly what a serial run gives: the same
    // rows in the same order, the same texts, completions, polled lists and unit records,
    // a unit that does not answer and one whose name does not resolve included.
    void concurrentMatchesSerial() {
        writeGroups({{"Mixed",
                      {{"dead", m_tb.endpoint("patton"), "wrong"},
                       {"pm", m_tb.endpoint("portmaster"), "portmaster"},
                       {"nodns", "no-such-host.invalid", "x"},
                       {"asc", m_tb.endpoint("ascend"), "ascend"},
                       {"3c", m_tb.endpoint("threecom"), "threecom"},
                       {"pt", m_tb.endpoint("patton"), "patton"},
                       {"vn", m_tb.endpoint("versanet"), "versanet"},
                       {"cs", m_tb.endpoint("cisco"), "cisco"}}}});
        struct Seen {
            QStringList rows, statuses, polled;
            QList<bool> completions;
            QStringList polls;
        };
        const auto runWith = [&](int inFlight) {
            Store(Setting::ConcurrentUnits, inFlight);
            Run r;
            r.hp.set({"", "", "", "Mixed", "300", "1"});
            r.doc.m_bMulti = 1;
            QStringList ids;
            QObject::connect(r.w, &CGetInfoThread::identification, &r.doc,
                             [&ids](const QString& s) { ids << s; });
            Seen seen;
            if (!r.go(RunKind::Group))
                return seen;
            for (int i = 0; i < r.doc.rowCount(); ++i) {
                QStringList cells;
                for (int c = 0; c < CSessionTable::kTextColumns; ++c)
                    cells << r.doc.textColumn(c).value(i);
                cells << QString::number(r.doc.m_cuaElapsedHours.value(i));
                seen.rows << cells.join('|');
            }
            seen.statuses = r.statuses + ids;
            seen.completions = r.completions;
            seen.polled =
                polledField(r.doc, &CPolledUnit::alias) + polledField(r.doc, &CPolledUnit::address);
            for (const CUnitPoll& p : r.doc.m_unitPolls)
                seen.polls << p.alias + ' ' + UnitPollStateText(p.state) + ' ' +
                                  QString::number(p.sessions) + ' ' + p.text;
            return seen;
        };
        const Seen serial = runWith(1);
        const Seen concurrent = runWith(32);
        Store(Setting::ConcurrentUnits, 32);
        QVERIFY(serial.rows.size() > 10);
        QCOMPARE(concurrent.rows, serial.rows);
        QCOMPARE(concurrent.statuses, serial.statuses);
        QCOMPARE(concurrent.completions, serial.completions);
        QCOMPARE(concurrent.polled, serial.polled);
        QCOMPARE(concurrent.polls, serial.polls);
        QCOMPARE(serial.polls.first(),
                 QString("dead unreachable 0 Error Retrieving System Information."));
        QCOMPARE(serial.completions.size(), 8); // seven units polled, then the ending one
    }

    // Stop during a run of units polled at once: every unit that has finished keeps its rows,
    // whatever its place in the file; the unit under way (here the first, which waits for an
    // answer that never comes) ends with what it has; no unit starts after the stop; rows stay
    // in file order and the statistics line counts what was kept; no automatic hang-up.
    void stopDuringConcurrentRun() {
        CTestSettings slow(1500, 2); // the silent unit keeps the run waiting for 4.5 s
        QUdpSocket mute;             // a unit that never answers
        QVERIFY(mute.bind(QHostAddress::LocalHost, 0));
        const QString muteHost = "127.0.0.1:" + QString::number(mute.localPort());
        writeGroups({{"Whole",
                      {{"pm", m_tb.endpoint("portmaster"), "portmaster"},
                       {"pt", m_tb.endpoint("patton"), "patton"}}},
                     {"Busy",
                      {{"mute", muteHost, "x"},
                       {"pm", m_tb.endpoint("portmaster"), "portmaster"},
                       {"pt", m_tb.endpoint("patton"), "patton"},
                       {"late", m_tb.endpoint("cisco"), "cisco"}}}});
        QMap<QString, int> whole;
        {
            Run r;
            r.hp.set({"", "", "", "Whole", "300", "1"});
            r.doc.m_bMulti = 1;
            QVERIFY(r.go(RunKind::Group));
            for (const QString alias : {"pm", "pt"})
                whole[alias] = int(r.doc.m_csaAlias.count(alias));
            QVERIFY(whole["pm"] > 0 && whole["pt"] > 0);
        }
        Store(Setting::ConcurrentUnits, 3);
        Run r;
        r.hp.set({"", "", "", "Busy", "1500", "2"});
        r.doc.m_bMulti = 1;
        r.doc.m_bAutoHangup = 1;
        r.doc.m_bCKLog = 1;
        r.doc.m_strLogFileName = QDir(CurrentPath()).filePath("stats.log");
        // Stop once both units after the silent one have finished their polls.
        std::atomic<int> polled{0};
        QObject::connect(
            r.w, &CGetInfoThread::unitPolled, r.w,
            [&](int index) {
                if ((index == 1 || index == 2) && ++polled == 2)
                    r.w->Stop();
            },
            Qt::DirectConnection);
        QVERIFY(r.go(RunKind::Group));
        QCOMPARE(polled.load(), 2);
        QCOMPARE(r.completions, QList<bool>({false, false, false, true}));
        QCOMPARE(r.doc.m_bAbortGroup, 1);
        QVERIFY(r.statuses.contains("Stopped!"));
        const CRunOutcome o = r.w->outcome();
        QCOMPARE(o.end, CRunOutcome::End::Stopped);
        QVERIFY(!o.pass.ran);
        QCOMPARE(o.units.size(), 3);
        QVERIFY(o.units.at(0).stopped && !o.units.at(0).reached);
        QVERIFY(!o.units.at(1).stopped && !o.units.at(2).stopped);
        // The finished units' rows whole, in file order; the unit never started is not polled.
        QCOMPARE(r.doc.m_csaAlias.count("pm"), whole["pm"]);
        QCOMPARE(r.doc.m_csaAlias.count("pt"), whole["pt"]);
        QCOMPARE(r.doc.rowCount(), whole["pm"] + whole["pt"]);
        QCOMPARE(r.doc.m_csaAlias.first(), QString("pm"));
        QCOMPARE(r.doc.m_csaAlias.last(), QString("pt"));
        QCOMPARE(polledField(r.doc, &CPolledUnit::alias), QStringList({"mute", "pm", "pt"}));
        QFile log(QDir(CurrentPath()).filePath("stats" + GetTime(2) + ".log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().endsWith(QStringLiteral(";mute;0;pm;%1;pt;%2;Total;%3\r\n")
                                           .arg(whole["pm"])
                                           .arg(whole["pt"])
                                           .arg(whole["pm"] + whole["pt"])
                                           .toLatin1()));
    }

    void unreadableGroupsFile() {
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[ZivavUzoz]\r\n[Group]\r\nGroupname=\r\n[EndZivavUzoz]\r\n");
        f.close();
        // The syntax error is not put before the user from the worker's thread: the run's
        // outcome carries it to the owner.
        CMessageRecorder shown(CMessageBox::IdOk);
        Run r;
        r.hp.set({"", "", "", "G", "300", "1"});
        r.doc.m_bMulti = 1;
        QVERIFY(r.go(RunKind::Group));
        QCOMPARE(r.completions.size(), 0);
        QVERIFY(shown.messages.isEmpty());
        QCOMPARE(r.w->outcome().end, CRunOutcome::End::GroupsFileUnreadable);
        QCOMPARE(r.w->outcome().message, QString::fromLatin1(kGroupsFileSyntaxError));
        QVERIFY(!r.w->isBusy());
    }

    void startStopAndKill() {
        CTestSettings slow(1500, 2); // a dead unit now blocks for 4.5 s
        Run r;
        r.hp.set({"dead", "127.0.0.1:9", "x", "", "1500", "2"});
        QSignalSpy ended(r.w, &CGetInfoThread::runEnded);
        r.w->Stop(); // no run: nothing to stop, and the next run is not affected
        QCOMPARE(r.w->start(RunKind::Unit), 1);
        QCOMPARE(r.w->start(RunKind::Unit), 0); // one run at a time
        QTRY_VERIFY(r.w->isBusy());
        // Killing: nothing more reaches the document or the owner.
        r.doc.m_csaUsername = {"untouched"};
        r.w->Kill();
        auto* w = r.w;
        r.w = nullptr;
        std::atomic<bool> gone{false};
        QObject::connect(
            w, &QObject::destroyed, w, [&gone] { gone = true; }, Qt::DirectConnection);
        CThreadWrapper::dispose(w); // the thread is still blocked on the unit
        // Let go of, not waited for: the worker outlives the call while its thread waits on
        // the unit (three waits of 1.5 s).
        QVERIFY(!gone.load());
        // The thread ends on its own once the unit's wait is over, and deletes the worker.
        QTRY_VERIFY_WITH_TIMEOUT(gone.load(), 15000);
        QCOMPARE(r.completions.size(), 0);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(r.doc.m_csaUsername, QStringList({"untouched"}));
        r.w = new CGetInfoThread(&r.hp, &r.doc);
    }

    // A kill after the collector has its rows and before they reach the document: none of
    // them may arrive there, and the owner hears nothing more.
    void killWithRowsInHand() {
        CHostileAgent agent("portmaster", "normal");
        QVERIFY(!agent.endpoint().isEmpty());
        Run r;
        r.hp.set({agent.endpoint(), agent.endpoint(), "x", "", "300", "1"});
        r.doc.m_csaUsername = {"untouched"};
        QSignalSpy ended(r.w, &CGetInfoThread::runEnded);
        int users = 0;
        CGetInfoThread* w = r.w;
        // Seen on the worker's thread: the second user is in hand when the kill comes.
        QObject::connect(
            w, &CGetInfoThread::status, w,
            [w, &users](const QString& s) {
                if (s.startsWith("Retrieving Users: [") && ++users == 2)
                    w->Kill();
            },
            Qt::DirectConnection);
        QCOMPARE(w->start(RunKind::Unit), 1);
        QVERIFY(w->waitDone(15000));
        QCoreApplication::processEvents();
        QCOMPARE(users, 2);
        // Nothing is reported after the kill.
        QCOMPARE(r.statuses.filter("Retrieving Users: [").size(), 2);
        QVERIFY(r.statuses.last().startsWith("Retrieving Users: ["));
        QCOMPARE(r.completions.size(), 0);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(r.doc.m_csaUsername, QStringList({"untouched"}));
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
