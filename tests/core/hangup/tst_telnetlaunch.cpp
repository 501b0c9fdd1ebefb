// The programs the telnet command starts: which units get one, their ports, and how the
// command line becomes a program and its arguments without a shell.
#include "hangup/TelnetLaunch.h"

#include <QtTest>

// Table-driven checks of how a command line, a selection of aliases and the unit list become
// launches. Each _data slot fills the rows that QtTest feeds one at a time to the slot of the same
// name. The launches are compared as returned values, so no terminal has to be installed.
class TestTelnetLaunch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launches_data() {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<QStringList>("aliases");
        // Each launch as "program|arg|arg...".
        QTest::addColumn<QStringList>("expected");
        // Aliases with no matching unit, reported apart from the launches so that the remaining
        // aliases still get theirs.
        QTest::addColumn<QStringList>("unknown");
        const QString def = "x-terminal-emulator|-e|telnet";
        QTest::newRow("single unit, three rows: one program, default port")
            << "" << false << QStringList{"a", "b", "c"} << QStringList{def + "|10.1.1.1|23"}
            << QStringList{};
        QTest::newRow("single unit, nothing selected")
            << "" << false << QStringList{} << QStringList{} << QStringList{};
        // The repeated A collapses to one launch. Its password entry "secret:2323 " gives 2323
        // despite the trailing blank, while B falls back to 23.
        QTest::newRow("group A A B: one per unit, port from the password entry")
            << "" << true << QStringList{"A", "A", "B"}
            << QStringList{def + "|10.0.0.1|2323", def + "|10.0.0.2|23"} << QStringList{};
        QTest::newRow("unknown alias goes nowhere")
            << "" << true << QStringList{"Z", "B"} << QStringList{def + "|10.0.0.2|23"}
            << QStringList{"Z"};
        // Host and port are not appended to a given command; only the empty one gets the default
        // program with both.
        QTest::newRow("no placeholders: arguments unchanged")
            << "telnet -l admin" << false << QStringList{"a"} << QStringList{"telnet|-l|admin"}
            << QStringList{};
        QTest::newRow("$host twice: only the first replaced")
            << "prog $host:$port $host" << false << QStringList{"a"}
            << QStringList{"prog|10.1.1.1:23|$host"} << QStringList{};
        // The quoted part stays one argument even after $host inside it is replaced, and ";rm" is
        // passed on as an ordinary word.
        QTest::newRow("shell text stays words, quoting kept")
            << "\"/opt/my term\" -e \"telnet $host\" ;rm -rf x" << false << QStringList{"a"}
            << QStringList{"/opt/my term|-e|telnet 10.1.1.1|;rm|-rf|x"} << QStringList{};
    }
    void launches() {
        QFETCH(QString, commandLine);
        QFETCH(bool, multi);
        QFETCH(QStringList, aliases);
        // A's SNMP port is not its telnet port; B has a password without a port.
        const QList<CTelnetUnit> units{{"A", "10.0.0.1:16100", "secret:2323 "},
                                       {"B", "10.0.0.2", "secret"}};
        QStringList unknown;
        const QList<CTelnetLaunch> got =
            TelnetLaunches(commandLine, 23, multi, "10.1.1.1:161", aliases, units, &unknown);
        QStringList seen;
        // Joining with '|' keeps word boundaries visible, so an argument holding a blank differs
        // from two arguments.
        for (const CTelnetLaunch& l : got)
            seen << (QStringList{l.program} + l.arguments).join('|');
        // List comparison is ordered, so launches must follow the order of the selection.
        QTEST(seen, "expected");
        QTEST(unknown, "unknown");
    }

    void ports_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("port");
        QTest::newRow("port after colon") << "pw:2323"
                                          << "2323";
        QTest::newRow("trailing blanks") << "pw:2323  "
                                         << "2323";
        QTest::newRow("no colon") << "pw"
                                  << "23";
        QTest::newRow("colon, nothing after") << "pw:"
                                              << "23";
        QTest::newRow("empty") << ""
                               << "23";
    }
    void ports() {
        QFETCH(QString, password);
        // The port is compared as text, the form in which it goes into the arguments.
        QTEST(TelnetPort(password, 23), "port");
    }
};

QTEST_GUILESS_MAIN(TestTelnetLaunch)
#include "tst_telnetlaunch.moc"
