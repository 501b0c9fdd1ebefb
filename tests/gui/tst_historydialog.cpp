// The Session History dialog over a history of three polls of one unit: alice has 10.0.0.5
// for two polls, then bob has it. A look-up answers in the list, certain or uncertain, every
// control named.
#include "GuiFixture.h"

#include "dialogs/HistoryDialog.h"
#include "history/HistoryStore.h"
#include "run/PollSnapshot.h"

#include <QDateTimeEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

CPollSnapshot poll(const QDateTime& at, const QString& user, const QString& session) {
    CPollSnapshot snap;
    snap.polledAt = at;
    snap.group = QStringLiteral("Accel");
    CUnitSnapshot unit;
    unit.alias = QStringLiteral("accel");
    unit.host = QStringLiteral("127.0.0.1:1161");
    unit.address = unit.host;
    unit.make = UnitMake(7);
    unit.reached = true;
    unit.complete = true;
    unit.sessions.append({user, QStringLiteral("10.0.0.5"), QStringLiteral("ppp0"), session,
                          QStringLiteral("pppoe")});
    snap.units.append(unit);
    return snap;
}

} // namespace

class TestHistoryDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<CTestSettings> m_settings;
    // Taken once, an hour back, so that every recorded poll lies in the past and the rows can
    // count their seconds from the same moment.
    const QDateTime m_start = QDateTime::currentDateTime().addSecs(-3600);

private Q_SLOTS:
    void initTestCase() {
        // The settings come first because the store is found through them, and they stay for the
        // whole run so that each dialog looks into the same history.
        m_settings = std::make_unique<CTestSettings>();
        CHistoryStore store(CHistoryStore::FromSettings());
        QString error;
        QVERIFY2(store.open(&error), qPrintable(error));
        QVERIFY(store.record(poll(m_start, "alice", "s1"), &error));
        // The session seen at 0 seconds is still there at 60; bob's is first seen at 120, so the
        // address changed hands somewhere in between.
        QVERIFY(store.record(poll(m_start.addSecs(60), "alice", "s1"), &error));
        QVERIFY(store.record(poll(m_start.addSecs(120), "bob", "s2"), &error));
    }

    void lookUp_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("atSecs"); // from the first poll
        QTest::addColumn<QStringList>("users");
        QTest::addColumn<QString>("answer"); // the last column of the first row
        QTest::addColumn<QString>("said");   // in the answer line
        QTest::newRow("certain") << "10.0.0.5" << 30 << QStringList{"alice"} << "certain"
                                 << "Certain";
        // At 90 seconds the last poll, at 60, saw alice and the next, at 120, saw bob, so both are
        // listed. At 30 both neighbouring polls saw alice, which makes that answer certain. The
        // blanks around the address must not matter.
        QTest::newRow("uncertain")
            << " 10.0.0.5 " << 90 << QStringList{"alice", "bob"} << "uncertain: seen at "
            << "accel: uncertain: between polls at ";
        QTest::newRow("nobody") << "10.0.0.99" << 30 << QStringList{} << ""
                                << "Nobody had";
        QTest::newRow("padded address nobody had") << "010.000.000.099" << 30 << QStringList{} << ""
                                                   << "Nobody had";
        // For a user the time is a starting point: 60 seconds before the first poll takes in
        // everything, and the two polls of "s1" count as one session.
        QTest::newRow("user") << "alice" << -60 << QStringList{"alice"} << ""
                              << "1 session of alice since";
    }
    void lookUp() {
        QFETCH(QString, query);
        QFETCH(int, atSecs);
        CHistoryDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(UnnamedControls(&dialog).join(","), QString());
        dialog.queryEdit()->setText(query);
        dialog.timeEdit()->setDateTime(m_start.addSecs(atSecs));
        QSignalSpy answered(&dialog, &CHistoryDialog::answered);
        QTest::mouseClick(dialog.lookUpButton(), Qt::LeftButton);
        // wait() notices only signals sent while it runs, so the answer must come through the
        // event loop and not from within the click.
        QVERIFY(answered.wait(20000));
        QFETCH(QStringList, users);
        QFETCH(QString, answer);
        QFETCH(QString, said);
        QTreeWidget* list = dialog.resultList();
        QStringList got;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            got << list->topLevelItem(i)->text(1);
        QCOMPARE(got, users);
        // With nobody found the list has no first row to read.
        if (!users.isEmpty()) {
            QCOMPARE(list->topLevelItem(0)->text(0), QString("accel"));
            QCOMPARE(list->topLevelItem(0)->text(2), QString("10.0.0.5"));
            const QString shown = list->topLevelItem(0)->text(7);
            // An empty expectation demands an empty cell; otherwise only the beginning is
            // compared.
            QVERIFY2(answer.isEmpty() ? shown.isEmpty() : shown.startsWith(answer),
                     qPrintable(shown));
        }
        QVERIFY2(dialog.answerLabel()->text().contains(said),
                 qPrintable(dialog.answerLabel()->text()));
        QVERIFY(dialog.lookUpButton()->isEnabled());
    }
};

QTEST_MAIN(TestHistoryDialog)
#include "tst_historydialog.moc"
