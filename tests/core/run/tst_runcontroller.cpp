// The run controller: how a run ended and what it did with each unit, as the value its owner
// decides from, on the simulated network.
#include "MessageRecorder.h"
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/AppPaths.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "run/GetInfoThread.h"
#include "run/RunController.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

namespace {
// "alias=host=community" per unit.
void writeGroup(const QString& name, const QStringList& units) {
    QByteArray text = "[ZivavUzoz]\r\n[Group]\r\nGroupname=" + name.toUtf8() + "\r\n";
    for (const QString& u : units)
        text += "Alias=" + u.section('=', 0, 0).toUtf8() +
                "\r\nHost=" + u.section('=', 1, 1).toUtf8() +
                "\r\nCommunity=" + u.section('=', 2).toUtf8() + "\r\nPortmaster=\r\n";
    text += "[EndZivavUzoz]\r\n";
    QFile f(ConfigFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// A unit of an outcome as "alias host-found reached rows read stopped", rows as "rows" when
// there are any, else "0".
QString describe(const CRunOutcome::Unit& u) {
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(u.alias.isEmpty() ? QStringLiteral("-") : u.alias)
        .arg(u.hostFound ? "found" : "nodns")
        .arg(u.reached ? "reached" : "down")
        .arg(u.rows > 0 ? "rows" : "0")
        .arg(int(u.read))
        .arg(u.stopped ? "stopped" : "-");
}
} // namespace

class TestRunController : public CTestbedSuite {
    Q_OBJECT
private Q_SLOTS:
    void outcome_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<CRunOutcome::End>("end");
        QTest::addColumn<QStringList>("units");
        QTest::newRow("one good unit")
            << "unit" << CRunOutcome::End::Completed << QStringList{"- found reached rows 0 -"};
        QTest::newRow("group with a dead unit")
            << "dead" << CRunOutcome::End::Completed
            << QStringList{"nodns nodns down 0 0 -", "dead found down 0 0 -",
                           "cs found reached rows 0 -"};
        // The stop comes while the first unit waits for an answer that never comes: the run
        // ends after it, and the unit after it is not polled.
        QTest::newRow("stopped run")
            << "stop" << CRunOutcome::End::Stopped << QStringList{"dead found down 0 0 stopped"};
        QTest::newRow("unreadable groups file")
            << "unreadable" << CRunOutcome::End::GroupsFileUnreadable << QStringList{};
        QTest::newRow("group the file does not hold")
            << "unknown" << CRunOutcome::End::UnknownGroup << QStringList{};
    }
    void outcome() {
        QFETCH(QString, setup);
        QFETCH(CRunOutcome::End, end);
        QFETCH(QStringList, units);
        const bool slow = setup == "stop";
        CTestSettings settings(slow ? 1500 : 300, slow ? 2 : 1);
        Store(Setting::ConcurrentUnits, slow ? 1 : 32);
        CMessageRecorder messages(CMessageBox::IdOk); // the groups file's errors, answered
        CHostParams hp;
        CQuorviaDoc doc;
        RunKind kind = RunKind::Group;
        if (setup == "unit") {
            kind = RunKind::Unit;
            hp.set({"pm", m_tb.endpoint("portmaster"), "portmaster", "", "300", "1"});
            doc.m_strTitle = "pm";
        } else {
            if (setup == "dead")
                writeGroup("G", {"nodns=no-such-host.invalid=x",
                                 "dead=" + m_tb.endpoint("patton") + "=wrong",
                                 "cs=" + m_tb.endpoint("cisco") + "=cisco"});
            else if (setup == "stop")
                writeGroup("G", {"dead=127.0.0.1:9=x",
                                 "pm=" + m_tb.endpoint("portmaster") + "=portmaster"});
            else if (setup == "unknown")
                writeGroup("Other", {"pm=" + m_tb.endpoint("portmaster") + "=portmaster"});
            else {
                QFile f(ConfigFilePath());
                QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write("[ZivavUzoz]\r\n[Group]\r\nGroupname=\r\n[EndZivavUzoz]\r\n");
            }
            hp.set({"", "", "", "G", slow ? "1500" : "300", slow ? "2" : "1"});
            doc.m_bMulti = 1;
            // The statistics log cannot be written where it is asked for.
            doc.m_bCKLog = setup == "dead" ? 1 : 0;
            doc.m_strLogFileName = QDir(CurrentPath()).filePath("missing/stats.log");
        }

        CRunController run(&hp, &doc);
        QSignalSpy finished(&run, &CRunController::finished);
        QSignalSpy unitFinished(&run, &CRunController::unitFinished);
        if (slow)
            connect(&run, &CRunController::unitStarted, &run, [&run] { run.stop(); });
        QVERIFY(run.start(kind));
        QVERIFY(!run.start(kind)); // one run at a time
        QVERIFY(run.isBusy());
        QVERIFY(finished.wait(30000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!run.isBusy());

        const CRunOutcome o = finished.at(0).at(0).value<CRunOutcome>();
        QCOMPARE(o.kind, kind);
        QCOMPARE(o.end, end);
        QStringList seen;
        for (const CRunOutcome::Unit& u : o.units)
            seen << describe(u);
        QCOMPARE(seen, units);
        // Progress told each unit as it was merged, the same as the outcome holds.
        QCOMPARE(unitFinished.size(), o.units.size());
        for (int i = 0; i < unitFinished.size(); ++i)
            QCOMPARE(describe(unitFinished.at(i).at(0).value<CRunOutcome::Unit>()), units.at(i));
        QCOMPARE(run.outcome().end, end);
        QCOMPARE(run.outcome().units.size(), o.units.size());
        // The rows of the outcome are the rows in the document.
        int rows = 0;
        for (const CRunOutcome::Unit& u : o.units)
            rows += u.rows;
        QCOMPARE(rows, doc.rowCount());
        for (const CRunOutcome::Unit& u : o.units) {
            if (u.reached)
                QVERIFY(u.counters.requests > 0 && u.make != 0);
            else if (u.hostFound)
                QVERIFY(u.counters.timeouts > 0);
        }
        QCOMPARE(o.statLogError.isEmpty(), !doc.m_bCKLog);
        QVERIFY(!o.pass.ran);

        // The controller takes the next run.
        if (setup == "unit") {
            QVERIFY(run.start(kind));
            QVERIFY(finished.wait(30000));
            QCOMPARE(finished.last().at(0).value<CRunOutcome>().end, CRunOutcome::End::Completed);
        }
    }

    // Killed: the owner learns it at once, and nothing of the run reaches it or the document
    // afterwards.
    void kill() {
        CHostParams hp;
        hp.set({"dead", "127.0.0.1:9", "x", "", "1500", "2"});
        CQuorviaDoc doc;
        doc.m_csaUsername = {"untouched"};
        CRunController run(&hp, &doc);
        QSignalSpy finished(&run, &CRunController::finished);
        QSignalSpy statuses(&run, &CRunController::status);
        QVERIFY(run.start(RunKind::Unit));
        QTRY_VERIFY(statuses.size() > 0); // under way
        run.kill();
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.at(0).at(0).value<CRunOutcome>().end, CRunOutcome::End::Killed);
        QVERIFY(!run.isBusy());
        // What the worker had already sent on its way is delivered now: none of it comes out.
        const qsizetype said = statuses.size();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QCOMPARE(statuses.size(), said);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(doc.m_csaUsername, QStringList({"untouched"}));
    }
};

QTEST_GUILESS_MAIN(TestRunController)
#include "tst_runcontroller.moc"
