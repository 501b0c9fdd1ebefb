// A session window's controller without any widget, on the simulated network: runs fill the
// document and the list, the refresh timer starts runs, the refresh's exports are written, and
// a hang-up reaches the unit.
#include "MessageRecorder.h"
#include "Testbed.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "session/SessionController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The user names of the list, top to bottom.
QStringList users(const CSessionList& l) {
    QStringList names;
    const int column = l.column(QStringLiteral("Username"));
    for (int r = 0; r < l.rowCount(); ++r)
        names << l.cell(r, column).trimmed();
    return names;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestSessionController : public QObject {
    Q_OBJECT
private:
    CTestbed m_tb;
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;
    CHostParams m_hp;

    // The host bar holds a unit (already looked up) and a group.
    void setHostBar(const QString& unit, const QString& community, const QString& group = {}) {
        CHostParams::Fields f = m_hp.get();
        f.host = f.polledAddress = unit;
        f.community = community;
        f.groupName = group;
        f.resolveNeeded = 0;
        f.resolved = 1;
        // Time enough that a loaded machine does not make a live unit miss an answer.
        f.timeout = QStringLiteral("2000");
        f.retries = QStringLiteral("1");
        m_hp.set(f);
    }
    // Runs what the host bar holds: a unit, or the group when `group`.
    bool run(CSessionController& c, bool group) {
        QSignalSpy ended(&c, &CSessionController::runEnded);
        if (!(group ? c.runGroup() : c.runUnit()))
            return false;
        return ended.wait(60000);
    }

private Q_SLOTS:
    void initTestCase() {
        m_settings = std::make_unique<CTestSettings>();
        VERIFY_STARTED(m_tb);
        QFile f(ConfigFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[ZivavUzoz]\r\n[Group]\r\nGroupname=Net\r\nAlias=pt\r\nHost=" +
                m_tb.endpoint("patton").toUtf8() + "\r\nCommunity=patton\r\nPortmaster=\r\n" +
                "Alias=vn\r\nHost=" + m_tb.endpoint("versanet").toUtf8() +
                "\r\nCommunity=versanet\r\nPortmaster=\r\n[EndZivavUzoz]\r\n");
    }
    void cleanupTestCase() { m_tb.stop(); }
    void init() { m_messages = std::make_unique<CMessageRecorder>(CMessageBox::IdOk); }
    void cleanup() { m_messages.reset(); }

    // A run fills the document's table and the list, says the list changed and what the
    // window's status line shows; a group's list has the "Alias" column.
    void runFillsList_data() {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("unit") << false << "patton" << QStringList{};
        QTest::newRow("group") << true << "Net" << QStringList{"pt", "vn"};
    }
    void runFillsList() {
        QFETCH(bool, group);
        QFETCH(QString, title);
        QFETCH(QStringList, aliases);
        setHostBar(m_tb.endpoint("patton"), "patton", "Net");
        CSessionController c(&m_hp);
        QSignalSpy changing(&c, &CSessionController::listChanging);
        QSignalSpy changed(&c, &CSessionController::listChanged);
        QSignalSpy started(&c, &CSessionController::collectionStarted);
        QSignalSpy ended(&c, &CSessionController::collectionEnded);
        QString shown; // the status line as the last rebuild left it
        connect(&c, &CSessionController::listChanged, &c,
                [&](const CRebuildResult& result) { shown = result.windowStatus; });
        QVERIFY(run(c, group));
        QVERIFY(!c.isBusy());
        QCOMPARE(c.title(), group ? title : m_tb.endpoint("patton"));
        QVERIFY(changed.size() >= 1);
        QCOMPARE(changing.size(), changed.size());
        QCOMPARE(started.size(), 1);
        QCOMPARE(ended.size(), 1);
        const CSessionList& l = c.list();
        QVERIFY(users(l).contains("Eve"));
        QCOMPARE(l.rowCount(), c.doc().rowCount());
        QCOMPARE(c.listStatus(), shown);
        QCOMPARE(c.listStatus(),
                 QString("Complete - Total User Sessions: %1").arg(c.doc().rowCount()));
        QVERIFY(!c.polledTime().isEmpty());
        const int aliasColumn = l.column("Alias");
        QCOMPARE(aliasColumn >= 0, group);
        QSet<QString> seen;
        for (int r = 0; group && r < l.rowCount(); ++r)
            seen << l.cell(r, aliasColumn);
        QCOMPARE(QStringList(seen.cbegin(), seen.cend()).size(), aliases.size());
        for (const QString& a : aliases)
            QVERIFY2(seen.contains(a), qPrintable(a));
        QVERIFY(m_messages->messages.isEmpty());
    }

    // The refresh timer starts a run at once and another at each tick, never two at a time;
    // off, a tick starts nothing.
    void refreshTimerStartsRuns() {
        setHostBar(m_tb.endpoint("patton"), "patton");
        CSessionController c(&m_hp);
        c.doc().m_nAutoRefreshSecs = 1;
        QSignalSpy refresh(&c, &CSessionController::refreshChanged);
        QStringList events;
        connect(&c, &CSessionController::collectionStarted, &c, [&] { events << "start"; });
        connect(&c, &CSessionController::runEnded, &c, [&] { events << "end"; });
        c.setRefreshTimer();
        QVERIFY(c.refreshOn());
        QCOMPARE(refresh.size(), 1);
        QCOMPARE(refresh.at(0).at(0).toBool(), true);
        QCOMPARE(events, QStringList{"start"}); // the first run does not wait for a tick
        QTRY_VERIFY_WITH_TIMEOUT(events.count("end") >= 2, 60000);
        QVERIFY(c.disableRefresh());
        QVERIFY(!c.refreshOn());
        QCOMPARE(refresh.size(), 2);
        QVERIFY(!c.disableRefresh()); // already off
        QTRY_VERIFY_WITH_TIMEOUT(!c.isBusy() && events.last() == "end", 60000);
        for (int i = 0; i < events.size(); ++i)
            QCOMPARE(events.at(i), QString(i % 2 == 0 ? "start" : "end"));
        const qsizetype runs = events.size();
        c.timerProc();
        QCoreApplication::processEvents();
        QVERIFY(!c.isBusy());
        QCOMPARE(events.size(), runs);
    }

    // After a run, the exports the refresh options ask for are written, and only those; a
    // counted text export takes the next number at each run; one that cannot be written is
    // told, never asked about.
    void exportsAfterRun_data() {
        QTest::addColumn<bool>("html");
        QTest::addColumn<bool>("text");
        QTest::addColumn<int>("incLogs");
        QTest::addColumn<QString>("textName");
        QTest::addColumn<QStringList>("files"); // after two runs
        QTest::addColumn<int>("problems");      // of each run
        QTest::newRow("none") << false << false << 0 << "list.txt" << QStringList{} << -1;
        QTest::newRow("html") << true << false << 0 << "list.txt" << QStringList{"list.htm"} << 0;
        QTest::newRow("text counted")
            << false << true << 1 << "list.txt" << QStringList{"list.txt", "list1.txt"} << 0;
        QTest::newRow("both, text overwritten")
            << true << true << 0 << "list.txt" << QStringList{"list.htm", "list.txt"} << 0;
        QTest::newRow("text into a missing folder")
            << true << true << 0 << "missing/list.txt" << QStringList{"list.htm"} << 1;
    }
    void exportsAfterRun() {
        QFETCH(bool, html);
        QFETCH(bool, text);
        QFETCH(int, incLogs);
        QFETCH(QString, textName);
        QFETCH(QStringList, files);
        QFETCH(int, problems);
        QTemporaryDir dir;
        setHostBar(m_tb.endpoint("patton"), "patton");
        CSessionController c(&m_hp);
        CQuorviaDoc& d = c.doc();
        d.m_bCKHtml = html;
        d.m_bCKText = text;
        d.m_bOverwrite = 1;
        d.m_strHtmlFileName = dir.filePath("list.htm");
        d.m_strTextFileName = dir.filePath(textName);
        c.m_bIncLogs = incLogs;
        c.m_strTextBaseName = d.m_strTextFileName;
        QSignalSpy done(&c, &CSessionController::exportsDone);
        QStringList logged;
        connect(&c, &CSessionController::statusChanged, &c, [&](const QString& s, bool log) {
            if (log)
                logged << s;
        });
        for (int i = 1; i <= 2; ++i) {
            QVERIFY(run(c, false));
            // Nothing to mail: the exports are done before the run has ended.
            QCOMPARE(done.size(), problems < 0 ? 0 : i);
        }
        QDir written(dir.path());
        QCOMPARE(written.entryList(QDir::Files, QDir::Name), files);
        for (const QString& name : files) {
            const QByteArray content = readFile(dir.filePath(name));
            QVERIFY2(content.contains("Eve"), qPrintable(name));
        }
        for (const QList<QVariant>& args : std::as_const(done)) {
            const QStringList told = args.at(0).toStringList();
            QCOMPARE(told.size(), problems);
            for (const QString& p : told)
                QVERIFY2(logged.contains(p), qPrintable(p));
        }
        QVERIFY(m_messages->messages.isEmpty());
    }

    // A hang-up through the controller reaches the unit: the row leaves the list at once and
    // the user is gone from the next run. A read-only community is told once, and every row
    // stays.
    void hangUpReachesUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("community");
        QTest::addColumn<bool>("hungUp");
        QTest::newRow("patton") << "patton"
                                << "patton" << true;
        QTest::newRow("read-only community") << "ascend"
                                             << "ascend-ro" << false;
    }
    void hangUpReachesUnit() {
        QFETCH(QString, unit);
        QFETCH(QString, community);
        QFETCH(bool, hungUp);
        setHostBar(m_tb.endpoint(unit), community);
        CSessionController c(&m_hp);
        QVERIFY(run(c, false));
        const QStringList before = users(c.list());
        QVERIFY(before.size() >= 2);
        const QString who = before.at(1);
        QSignalSpy removed(&c, &CSessionController::rowsRemoved);
        QSignalSpy finished(&c, &CSessionController::actionFinished);
        QStringList asked;
        connect(&c, &CSessionController::messageNeeded, &c,
                [&](const QString& text, int) { asked << text; });
        QVERIFY(c.hangUp({1}));
        QVERIFY(c.isActing());
        QVERIFY(!c.hangUp({0})); // one command at a time
        QVERIFY(finished.wait(60000));
        QVERIFY(!c.isActing());
        QVERIFY(m_messages->messages.isEmpty()); // messages go to whoever listens
        QStringList left = before;
        if (hungUp) {
            QVERIFY2(asked.isEmpty(), qPrintable(asked.join('|')));
            QCOMPARE(removed.size(), 1);
            left.removeAt(1);
        } else {
            QCOMPARE(asked.size(), 1);
            QVERIFY2(asked.at(0).startsWith("Verify the SNMP write community"),
                     qPrintable(asked.at(0)));
            QCOMPARE(removed.size(), 0);
        }
        QCOMPARE(users(c.list()), left);
        QVERIFY(run(c, false));
        QCOMPARE(users(c.list()).contains(who), !hungUp);
    }
};

QTEST_GUILESS_MAIN(TestSessionController)
#include "tst_sessioncontroller.moc"
