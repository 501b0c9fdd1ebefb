// The operator's hang-up of selected rows against the simulated units and the PortMaster
// console: what each kind of window sends, says and removes, and the re-read of the user that
// keeps a reused session number from throwing off the wrong person.
#include "Testbed.h"
#include "TestbedSuite.h"
#include "app/MessageBox.h"
#include "hangup/HangUp.h"
#include "hangup/HangUpCommand.h"
#include "snmp/Snmp.h"

#include <QtTest>

namespace {
const int kTimeout = 400, kRetries = 0;
const QStringList kHeaders{"Username", "Session #", "Modem", "Alias"};

QString readValue(const QString& host, const QString& community, const QString& oid) {
    QString value;
    oid_var item[] = {{oid, &value}};
    return SnmpGet(item, 1, host, community, kTimeout, kRetries).ok() ? value : QStringLiteral("-");
}

// What the operator saw of one command.
struct Seen {
    QStringList messages, statuses;
    int prompts = 0;
    QList<int> done;
};
} // namespace

class TestHangUpCommand : public CTestbedSuite {
    Q_OBJECT
public:
    TestHangUpCommand() : CTestbedSuite(kTimeout, kRetries) {}

private Q_SLOTS:
    // Patton rows of a single-unit window, selected out of list order: both calls end on the
    // unit, the row whose session number now belongs to someone else is skipped with a text
    // naming both users, and the rows come back ascending.
    void singleUnitPatton() {
        CHangUpCommand cmd;
        setUp(cmd, false, m_tb.endpoint("patton"), "patton");
        cmd.rows = {row(4, "Eve", "101"), row(1, "frank", "103"), row(2, "bob", "104")};
        const Seen seen = run(cmd);
        QCOMPARE(seen.done, QList<int>({1, 4}));
        QVERIFY(seen.messages.isEmpty());
        QCOMPARE(seen.statuses,
                 QStringList({"<Click!>", "<Click!>",
                              "Not hung up: session 104 now belongs to grace, not bob"}));
        const QString state = ".1.3.6.1.4.1.1768.5.100.1.3.";
        QCOMPARE(readValue(m_tb.endpoint("patton"), "patton", state + "101"), QString("10"));
        QCOMPARE(readValue(m_tb.endpoint("patton"), "patton", state + "103"), QString("10"));
        QCOMPARE(readValue(m_tb.endpoint("patton"), "patton", state + "104"), QString("9"));
    }

    // A read-only community: the first user's message, then the command ends; the others are
    // not attempted and nothing is removed.
    void singleUnitReadOnlyEndsAtFirstFailure() {
        CHangUpCommand cmd;
        setUp(cmd, false, m_tb.endpoint("ascend"), "ascend-ro");
        cmd.rows = {row(0, "JSmith", "1001"), row(1, "MJones", "1002"),
                    row(2, "Old.Caller", "1003")};
        const Seen seen = run(cmd);
        QCOMPARE(seen.messages.size(), 1);
        QVERIFY(seen.messages.at(0).startsWith("Verify the SNMP write community, your network"));
        QCOMPARE(seen.statuses, QStringList({"Session Index Retrieved."}));
        QVERIFY(seen.done.isEmpty());
    }

    // Group window: the failing unit's message once and its other user skipped; the good
    // unit's user hung up; a row of no unit of the group is not sent anywhere.
    void groupWithFailingUnit() {
        CHangUpCommand cmd;
        setUp(cmd, true, QString(), QString());
        cmd.units = {{"max", m_tb.endpoint("ascend"), "ascend-ro", QString()},
                     {"pt", m_tb.endpoint("patton"), "patton", QString()}};
        cmd.rows = {row(0, "JSmith", "1001", "N/A", "max"), row(1, "zoe", "102", "N/A", "nowhere"),
                    row(2, "MJones", "1002", "N/A", "max"), row(5, "henry", "105", "N/A", "pt")};
        const Seen seen = run(cmd);
        QCOMPARE(seen.done, QList<int>({5}));
        QCOMPARE(seen.messages.size(), 2);
        QVERIFY(seen.messages.at(0).startsWith("Verify the SNMP write community, your network"));
        QCOMPARE(seen.messages.at(1),
                 QString("No unit of this group is named \"nowhere\": zoe was not hung up."));
        QCOMPARE(seen.statuses,
                 QStringList({"Session Index Retrieved.", "Hang-up failed: [JSmith]", "<Click!>"}));
        QCOMPARE(readValue(m_tb.endpoint("patton"), "patton", ".1.3.6.1.4.1.1768.5.100.1.3.105"),
                 QString("10"));
        QCOMPARE(readValue(m_tb.endpoint("patton"), "patton", ".1.3.6.1.4.1.1768.5.100.1.3.102"),
                 QString("3"));
    }

    // Two PortMaster users of a single-unit window: the !root prompt once, both ports reset
    // on the unit. A cancelled prompt passes the row over and comes again for the next.
    void portMasterRootAskedOnce() {
        const QString console = m_tb.endpoint("portmaster-console");
        const QString password =
            m_tb.community("portmaster-console") + ':' + console.section(':', 1);
        CHangUpCommand cmd;
        setUp(cmd, false, m_tb.endpoint("portmaster"), "portmaster");
        cmd.rows = {row(0, "Alice", "N/A", "S0"), row(3, "CarolW", "N/A", "S4")};
        Seen seen = run(cmd, password);
        QCOMPARE(seen.prompts, 1);
        QCOMPARE(seen.done, QList<int>({0, 3}));
        QCOMPARE(seen.statuses,
                 QStringList({"Resetting port S0  [Alice]", "Resetting port S4  [CarolW]"}));
        const QString user = ".1.3.6.1.4.1.307.3.2.1.1.1.4.";
        QCOMPARE(readValue(m_tb.endpoint("portmaster"), "portmaster", user + "1"), QString());
        QCOMPARE(readValue(m_tb.endpoint("portmaster"), "portmaster", user + "5"), QString());

        CHangUpCommand cancelled;
        setUp(cancelled, false, m_tb.endpoint("portmaster"), "portmaster");
        cancelled.rows = {row(0, "dave", "N/A", "S5"), row(1, "x", "N/A", "S2")};
        seen = run(cancelled, QString());
        QCOMPARE(seen.prompts, 2);
        QVERIFY(seen.done.isEmpty());
        QCOMPARE(readValue(m_tb.endpoint("portmaster"), "portmaster", user + "6"), QString("dave"));
    }

    // Rows refused before any request: the message and the next row, in both kinds of window.
    void refusedRows_data() {
        QTest::addColumn<QString>("make");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QString>("session");
        QTest::addColumn<QString>("modem");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        QTest::newRow("cisco digital")
            << "cisco" << kHeaders << "N/A"
            << "[0:0] + [0:1:5]"
            << "Quorvia does not support digital call termination on the Cisco Series products.  "
               "It is not within the scope of the Cisco POP-MGMT MIB."
            << int(CMessageBox::Stop);
        QTest::newRow("cisco no modem") << "cisco" << kHeaders << "N/A"
                                        << "N/A"
                                        << "Error Performing Hang-up." << int(CMessageBox::NoIcon);
        QTest::newRow("cisco without modem column")
            << "cisco" << QStringList{"Username", "Session #", "Alias"} << "1"
            << ""
            << "'Modem' column must be present to use hang-up feature on Cisco AS5x00 Series."
            << int(CMessageBox::NoIcon);
        QTest::newRow("versanet n/a") << "versanet" << kHeaders << "N/A"
                                      << ""
                                      << "Error Performing Hang-up." << int(CMessageBox::NoIcon);
        QTest::newRow("patton without session column")
            << "patton" << QStringList{"Username", "Modem", "Alias"} << ""
            << "N/A"
            << "'Session #' column must be present to use hang-up feature on Patton Series."
            << int(CMessageBox::NoIcon);
    }
    void refusedRows() {
        QFETCH(QString, make);
        QFETCH(QStringList, headers);
        QFETCH(QString, session);
        QFETCH(QString, modem);
        CHangUpCommand cmd;
        setUp(cmd, false, m_tb.endpoint(make), make);
        cmd.headers = headers;
        QStringList cells;
        for (const QString& h : headers)
            cells << (h == "Username"    ? "someone"
                      : h == "Session #" ? session
                      : h == "Modem"     ? modem
                                         : "");
        cmd.rows = {{0, cells}, {1, cells}};
        QList<int> icons;
        cmd.message = [&](const QString& text, int icon) {
            QTEST(text, "message");
            icons << icon;
        };
        QVERIFY(cmd.Run().isEmpty());
        QFETCH(int, icon);
        QCOMPARE(icons, QList<int>({icon, icon})); // the command went on with the next row
    }

    void removeRows_data() {
        QTest::addColumn<QList<int>>("numbers");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("in order") << QList<int>{0, 2, 4} << QStringList{"b", "d", "f"};
        QTest::newRow("out of order") << QList<int>{5, 1, 3} << QStringList{"a", "c", "e"};
        QTest::newRow("last and first") << QList<int>{5, 0} << QStringList{"b", "c", "d", "e"};
        QTest::newRow("none") << QList<int>{} << QStringList{"a", "b", "c", "d", "e", "f"};
    }
    void removeRows() {
        QFETCH(QList<int>, numbers);
        QStringList list{"a", "b", "c", "d", "e", "f"};
        CHangUpCommand::RemoveRows(numbers, list);
        QTEST(list, "left");
    }

private:
    static CHangUpCommand::Row row(int number, const QString& user, const QString& session,
                                   const QString& modem = "N/A", const QString& alias = "") {
        return {number, {user, session, modem, alias}};
    }
    static void setUp(CHangUpCommand& cmd, bool multi, const QString& host,
                      const QString& community) {
        cmd.headers = kHeaders;
        cmd.multi = multi;
        cmd.host = host;
        cmd.community = community;
        cmd.timeoutMs = kTimeout;
        cmd.retries = kRetries;
    }
    static Seen run(CHangUpCommand& cmd, const QString& rootPassword = QString()) {
        Seen seen;
        cmd.message = [&](const QString& text, int) { seen.messages << text; };
        cmd.status = [&](const QString& text) { seen.statuses << text; };
        cmd.askRootPassword = [&](QString* typed) {
            ++seen.prompts;
            *typed = rootPassword;
            return !rootPassword.isEmpty();
        };
        seen.done = cmd.Run();
        return seen;
    }
};

QTEST_GUILESS_MAIN(TestHangUpCommand)
#include "tst_hangupcommand.moc"
