// The session window's filter text and the command line's --match: which rows of a list
// (and of the table as read) each lets through, and which column names they take.
#include "document/SessionTable.h"
#include "view/ColumnMatch.h"
#include "view/RowFilter.h"

#include <QtTest>

namespace {

CSessionList fixture() {
    CSessionList l;
    l.headers = {"Username", "Elapsed", "IP Address", "Session #", "Alias"};
    const QList<QStringList> rows = {{"Ann.Smith", "00:01:02", "10.1.2.3", "12", "pop3-east"},
                                     {"bob", "01:12:00", "10.11.0.5", "7", "pop3-west"},
                                     {"carol(1)", "00:00:30", "192.168.1.10", "123", "core"},
                                     {"d.a*ve", "02:00:00", "10.1.20.4", "8", "Core"}};
    for (const QStringList& cells : rows)
        l.rows.append({cells, 3});
    return l;
}

QStringList users(const CSessionList& l) {
    QStringList names;
    for (const CListRow& r : l.rows)
        names << r.cells.at(0);
    return names;
}

} // namespace

// Each test runs once per row of its _data function. The two filters differ in kind: the window's
// text is a literal search in any case, while --match takes regular expressions that mind case,
// and several of them are combined with "and".
class TestRowFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowFilter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QStringList>("shown");
        const QStringList all = {"Ann.Smith", "bob", "carol(1)", "d.a*ve"};
        // The column field is what columnName() must report; empty means that the whole text is
        // searched for in every column.
        QTest::newRow("empty") << ""
                               << "" << all;
        QTest::newRow("part of a name, any case") << "ANN"
                                                  << "" << QStringList{"Ann.Smith"};
        QTest::newRow("any column") << "pop3"
                                    << "" << QStringList{"Ann.Smith", "bob"};
        QTest::newRow("column form") << "Alias:core"
                                     << "Alias" << QStringList{"carol(1)", "d.a*ve"};
        QTest::newRow("column any case") << "alias:POP3-E"
                                         << "Alias" << QStringList{"Ann.Smith"};
        QTest::newRow("header with blank") << "IP Address:10.1."
                                           << "IP Address" << QStringList{"Ann.Smith", "d.a*ve"};
        // A column may be given by its settings key as well as by its header text, in any case;
        // columnName() then still answers with the header, here "IP Address".
        QTest::newRow("settings key") << "ipaddress:10.1."
                                      << "IP Address" << QStringList{"Ann.Smith", "d.a*ve"};
        // bob's elapsed time 01:12:00 also contains "12", so he would show up here if the search
        // were not held to the named column.
        QTest::newRow("column is not everywhere")
            << "Session #:12"
            << "Session #" << QStringList{"Ann.Smith", "carol(1)"};
        // "12" names no column, so the colon belongs to the search text and the whole "12:00" is
        // found in bob's 01:12:00.
        QTest::newRow("no column before colon") << "12:00"
                                                << "" << QStringList{"bob"};
        QTest::newRow("dots literal") << "10.1."
                                      << "" << QStringList{"Ann.Smith", "d.a*ve"};
        QTest::newRow("parentheses literal") << "(1)"
                                             << "" << QStringList{"carol(1)"};
        QTest::newRow("star literal") << "a*"
                                      << "" << QStringList{"d.a*ve"};
        QTest::newRow("caret literal") << "^bob"
                                       << "" << QStringList{};
        QTest::newRow("no match") << "nobody"
                                  << "" << QStringList{};
        // Modem is a known column, so the prefix is taken off and reported, but this list has no
        // such header and no row can pass.
        QTest::newRow("column not shown") << "Modem:1"
                                          << "Modem" << QStringList{};
        // With a column but nothing after the colon there is nothing to search for, so every row
        // stays, as with an empty text.
        QTest::newRow("empty after column") << "Username:"
                                            << "Username" << all;
    }
    void windowFilter() {
        QFETCH(QString, text);
        QFETCH(QString, column);
        QFETCH(QStringList, shown);
        const CSessionList l = fixture();
        CRowFilter f;
        f.setText(text);
        QCOMPARE(f.columnName(), column);
        QStringList got;
        for (int r = 0; r < l.rowCount(); ++r) {
            if (f.accepts(l, r))
                got << l.cell(r, 0);
        }
        QCOMPARE(got, shown);
    }

    void commandLineMatch_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("regex") << QStringList{"Username=^[a-c]"} << QStringList{"bob", "carol(1)"};
        QTest::newRow("case matters") << QStringList{"Alias=^core$"} << QStringList{"carol(1)"};
        QTest::newRow("inline case option")
            << QStringList{"Alias=(?i)^core$"} << QStringList{"carol(1)", "d.a*ve"};
        QTest::newRow("dot is any character")
            << QStringList{"IpAddress=^10.1."} << QStringList{"Ann.Smith", "bob", "d.a*ve"};
        // The address pattern alone keeps Ann.Smith and d.a*ve; session 8 fails ^1, which leaves
        // Ann.Smith with session 12.
        QTest::newRow("all must match")
            << QStringList{"ip address=^10\\.1\\.", "Session #=^1"} << QStringList{"Ann.Smith"};
        QTest::newRow("column not in the list") << QStringList{"Modem=."} << QStringList{};
        // The argument is split at its first equals sign, so the pattern is "a=b". It parses, and
        // simply matches no name.
        QTest::newRow("value with =") << QStringList{"Username=a=b"} << QStringList{};
    }
    void commandLineMatch() {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, kept);
        QList<CColumnMatch> matches;
        for (const QString& a : arguments) {
            CColumnMatch m;
            QString error;
            QVERIFY2(CColumnMatch::Parse(a, &m, &error), qPrintable(error));
            matches << m;
        }
        CSessionList l = fixture();
        // KeepMatching removes the other rows from the list it is given and returns how many are
        // left, so the fixture has to be built anew for the table below.
        QCOMPARE(CColumnMatch::KeepMatching(l, matches), int(kept.size()));
        QCOMPARE(users(l), kept);

        // The table as read keeps the same rows, every column cut alike.
        CSessionTable t;
        // Binding to a member of the temporary list keeps the whole list alive for the loop.
        for (const CListRow& r : fixture().rows) {
            t.m_csaUsername << r.cells.at(0);
            t.m_csaElapsed << r.cells.at(1);
            t.m_csaIpAddress << r.cells.at(2);
            t.m_csaSession << r.cells.at(3);
            t.m_csaAlias << r.cells.at(4);
            // The hours are a numeric array beside the text columns, 1 for bob's 01:12:00. It must
            // be cut with the others, or hours would move to another user's row.
            t.m_cuaElapsedHours << quint32(r.cells.at(1).left(2).toUInt());
        }
        // Modem is a column of the table though the list above does not show it.
        if (arguments != QStringList{"Modem=."}) {
            QCOMPARE(CColumnMatch::KeepMatching(t, matches), int(kept.size()));
            QCOMPARE(t.m_csaUsername, kept);
            QCOMPARE(t.m_csaAlias.size(), kept.size());
            QCOMPARE(t.m_cuaElapsedHours.size(), kept.size());
        }
    }

    void refusedArguments_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("error");
        // Names are compared whole: "User" begins "Username" and is still refused. The valid names
        // end with settings keys that differ from their headers, such as InOctets for Packets In.
        QTest::newRow("unknown column")
            << "User=ann"
            << "--match: unknown column 'User' (valid: "
               "Username, Elapsed, Idle, Xmit, Recv, Packets In, "
               "Packets Out, MTU, Modem, IP Address, Session #, "
               "Service, Alias, InOctets, OutOctets, IpAddress, Session)";
        QTest::newRow("no column") << "=ann"
                                   << "--match takes COLUMN=REGEX, not '=ann'";
        QTest::newRow("no equals") << "ann"
                                   << "--match takes COLUMN=REGEX, not 'ann'";
        QTest::newRow("bad regex") << "Username=(ann"
                                   << "--match: bad regular expression '(ann': ";
    }
    void refusedArguments() {
        QFETCH(QString, argument);
        QFETCH(QString, error);
        CColumnMatch m;
        QString got;
        QVERIFY(!CColumnMatch::Parse(argument, &m, &got));
        // Only the beginning is compared, because the bad regex case goes on with an explanation
        // that is not fixed here.
        QVERIFY2(got.startsWith(error), qPrintable(got));
    }
};

// The guiless main creates only a core application, so no display is needed. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRowFilter)
#include "tst_rowfilter.moc"
