// The session list as it is rebuilt from a document's table: columns, rows, cells made good,
// icons, totals, host names, and the address a run polls.
#include "MessageRecorder.h"
#include "Testbed.h"
#include "app/HostParams.h"
#include "app/MessageBox.h"
#include "app/SettingsStore.h"
#include "collect/HostLookup.h"
#include "document/QuorviaDoc.h"
#include "view/Reports.h"
#include "view/SessionView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QtTest>

#include <memory>

namespace {

// The columns and their order when the store names none. Alias is not among them: Rebuild adds and
// removes it on the document's request.
const QStringList kDefaultHeaders = {"Username", "Elapsed",    "Idle",        "Xmit",
                                     "Recv",     "Packets In", "Packets Out", "MTU",
                                     "Modem",    "IP Address", "Session #",   "Service"};

// Turns off sorting and the login analysis, both on by default, so that the list is just the table
// in reverse, one list row per table row. Tests of single cells rely on that order.
CListSettings plainSettings() {
    CListSettings s;
    s.autoSort = 0;
    s.showLogins = 0;
    return s;
}

// One table row: the user name, session number and whatever else a test names.
struct Row {
    // The tests fill these by position, so a new field belongs at the end. An empty string passed
    // on purpose overrides the default and gives an empty cell.
    QString user, session, elapsed = "0:01:00", xmit = "28800", address = "10.0.0.1",
                           modem = "[1:1]";
    // Held apart from the elapsed text, as in the table: nothing here derives one from the other.
    quint32 hours = 0;
};

// Fills only some of the table's arrays. Idle, service, packet counts, alias and host name get no
// entry, so these arrays stay shorter than the user names unless a test appends to them. Recv
// takes the Xmit value.
void addRow(CSessionTable& t, const Row& r) {
    t.m_csaUsername << r.user;
    t.m_csaSession << r.session;
    t.m_csaElapsed << r.elapsed;
    t.m_csaXmit << r.xmit;
    t.m_csaRecv << r.xmit;
    t.m_csaIpAddress << r.address;
    t.m_csaModem << r.modem;
    t.m_cuaElapsedHours << r.hours;
}

// Gives the cells in list order, which without sorting is the reverse of the order in which addRow
// was called.
QStringList columnOf(const CSessionList& list, const QString& header) {
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.cell(r, list.column(header));
    return out;
}

} // namespace

// Most tests follow one path: put settings in the store, fill a document with addRow, call
// InitColumns so that the list has its headers, then Rebuild. Rebuild both fills the list and
// writes back into the document, so many tests check the two of them, with the list's values in
// reverse order.
class TestSessionList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() {
        m_settings.reset(); // the old one restores the paths before the new one sets them
        m_settings = std::make_unique<CTestSettings>();
    }
    void cleanup() { m_settings.reset(); }

    void settingsReadFromTheStore() {
        const CListSettings defaults = CListSettings::Read();
        QCOMPARE(defaults.excessive, 8);
        QCOMPARE(defaults.resolveHosts, 0);
        QCOMPARE(defaults.columnSort, 1);
        // Six settings are checked at once: with each of them at 1 the sum is 6.
        QCOMPARE(defaults.showDigital + defaults.showExcess + defaults.autoSort +
                     defaults.sortAscDesc + defaults.showLogins + defaults.combined,
                 6);
        const char* const keys[] = {"ShowDigital",  "ShowExcess", "Excessive",
                                    "ResolveHosts", "AutoSort",   "ColumnSort",
                                    "SortAscDesc",  "ShowLogins", "Combined"};
        // Each key gets a value of its own, such as 12 for Excessive and 13 for ResolveHosts, so
        // that two keys read into each other's fields would show. The values also come back as
        // stored: even the switches are not cut to 0 or 1.
        for (int i = 0; i < 9; ++i)
            WriteProfileInt("QuorviaSettings", keys[i], 10 + i);
        const CListSettings s = CListSettings::Read();
        // Must list the fields in the order of the keys above, since the two arrays are compared
        // by index.
        const int read[] = {s.showDigital, s.showExcess,  s.excessive,  s.resolveHosts, s.autoSort,
                            s.columnSort,  s.sortAscDesc, s.showLogins, s.combined};
        for (int i = 0; i < 9; ++i)
            QCOMPARE(read[i], 10 + i);
    }

    void initColumns_data() {
        QTest::addColumn<QString>("order"); // "-" leaves the key out
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("no order: the twelve defaults") << "-" << QStringList{} << kDefaultHeaders;
        QTest::newRow("empty order: the defaults") << "" << QStringList{} << kDefaultHeaders;
        // The order is a list separated by colons. The leading, doubled and trailing colons here
        // each make an empty piece, and none of them becomes a column.
        QTest::newRow("own order, empty pieces dropped")
            << ":IP Address::Username:" << QStringList{} << QStringList{"IP Address", "Username"};
        QStringList withoutModem = kDefaultHeaders;
        withoutModem.removeAll("Modem");
        QTest::newRow("hidden Modem") << "-" << QStringList{"Modem=0"} << withoutModem;
        // These headers are hidden through keys that differ from their text: Session for "Session
        // #", IpAddress for "IP Address", InOctets for "Packets In" and OutOctets for "Packets
        // Out". Username and Service have no switch set and stay.
        QTest::newRow("four names with keys of their own")
            << "Username:Session #:IP Address:Packets In:Packets Out:Service"
            << QStringList{"Session=0", "IpAddress=0", "InOctets=0", "OutOctets=0"}
            << QStringList{"Username", "Service"};
        QTest::newRow("a header text is not a key")
            << "Username:IP Address" << QStringList{"IP Address=0"}
            << QStringList{"Username", "IP Address"};
        // Fourteen names are given. L is the twelfth, so M and Username are dropped, although
        // Username is the only one of them that is a real column.
        QTest::newRow("only the first twelve names")
            << "A:B:C:D:E:F:G:H:I:J:K:L:M:Username" << QStringList{}
            << QStringList{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L"};
        // A name without a known column is kept as a header and can be hidden by a switch of the
        // same name: Other goes, while Bogus has no switch and stays.
        QTest::newRow("unknown name keyed by itself")
            << "Username:Bogus:Other" << QStringList{"Other=0"} << QStringList{"Username", "Bogus"};
    }

    void initColumns() {
        QFETCH(QString, order);
        QFETCH(QStringList, switches);
        QFETCH(QStringList, expected);
        // A missing key and an empty value are different states of the store, and both must lead
        // to the defaults.
        if (order != "-")
            Store(Setting::ColOrder, order);
        for (const QString& s : switches)
            WriteProfileInt("Columns", s.section('=', 0, 0), s.section('=', 1).toInt());
        CSessionList list;
        // The list starts with a leftover row and with the count it has while Alias is shown, to
        // prove that InitColumns clears both.
        list.rows << CListRow{};
        list.columnCount = 13;
        list.InitColumns();
        QCOMPARE(list.headers, expected);
        // The count goes back to 12 even when fewer headers are shown, as with the two of "IP
        // Address" and "Username", so it can't be used as the number of headers.
        QCOMPARE(list.columnCount, 12);
        QCOMPARE(list.rowCount(), 0);
    }

    void aliasColumnFollowsTheDocument() {
        CQuorviaDoc doc;
        addRow(doc, {"bob", "1"});
        doc.m_csaAlias << "";
        addRow(doc, {"amy", "2"});
        doc.m_csaAlias << "north";
        CSessionView view;
        // InitColumns comes before the first Rebuild, which changes the headers only as the
        // document asks.
        view.list.InitColumns();

        // 1 asks for the Alias column, 2 asks for its removal. Rebuild sets the field back to 0,
        // so a request counts once.
        doc.m_nInitColumns = 1;
        view.Rebuild(doc, plainSettings());
        QCOMPARE(doc.m_nInitColumns, 0);
        QCOMPARE(view.list.headers.last(), QString("Alias"));
        QCOMPARE(view.list.columnCount, 13);
        // bob's empty alias is made good on the way, in the list and, in the document's own order,
        // in the table.
        QCOMPARE(columnOf(view.list, "Alias"), (QStringList{"north", "N/A"}));
        QCOMPARE(doc.m_csaAlias, (QStringList{"N/A", "north"}));

        doc.m_nInitColumns = 2;
        view.Rebuild(doc, plainSettings());
        QCOMPARE(view.list.headers, kDefaultHeaders);
        QCOMPARE(view.list.columnCount, 12);
        // The rows must lose the cell together with the header, or rows and headers would no
        // longer line up.
        QCOMPARE(view.list.rows.first().cells.size(), 12);

        // A group run that never reported added no column: a single-unit run after it keeps
        // every column it has.
        doc.m_nInitColumns = 2;
        view.Rebuild(doc, plainSettings());
        QCOMPARE(view.list.headers, kDefaultHeaders);
        QCOMPARE(view.list.columnCount, 12);
    }

    // Rows come out last first; missing and empty cells of the shown columns read "N/A" in
    // the list and in the table, except an empty user name.
    void rowsReversedAndCellsMadeGood() {
        CQuorviaDoc doc;
        addRow(doc, {"A", "1"});
        // The third value is the elapsed time, so this row lacks both a user name and an elapsed
        // time. Only the latter becomes "N/A".
        addRow(doc, {"", "2", ""});
        addRow(doc, {"C", "3"});
        doc.m_csaIdle << "0:00:01"; // rows 2 and 3 have no idle time
        doc.m_csaService << "PPP"
                         << ""
                         << "SLIP";
        // A null string in the middle of an array, which has to be treated like an empty one.
        doc.m_csaModem.set(1, QString());
        CSessionView view;
        view.list.InitColumns();

        const CRebuildResult result = view.Rebuild(doc, plainSettings());
        QCOMPARE(result.rowCount, 3);
        // Asks the caller to fit the column widths. It is false for a table without rows, as
        // emptyTable checks.
        QVERIFY(result.sizeColumns);
        QCOMPARE(columnOf(view.list, "Session #"), (QStringList{"3", "2", "1"}));
        QCOMPARE(columnOf(view.list, "Username"), (QStringList{"C", "", "A"}));
        QCOMPARE(columnOf(view.list, "Elapsed"), (QStringList{"0:01:00", "N/A", "0:01:00"}));
        QCOMPARE(columnOf(view.list, "Idle"), (QStringList{"N/A", "N/A", "0:00:01"}));
        // The table has no entry at all for this column, so every cell is made up, and the
        // InOctets array below has grown from none to three entries.
        QCOMPARE(columnOf(view.list, "Packets In"), (QStringList{"N/A", "N/A", "N/A"}));

        QCOMPARE(doc.m_csaUsername, (QStringList{"A", "", "C"}));
        QCOMPARE(doc.m_csaElapsed, (QStringList{"0:01:00", "N/A", "0:01:00"}));
        QCOMPARE(doc.m_csaIdle, (QStringList{"0:00:01", "N/A", "N/A"}));
        QCOMPARE(doc.m_csaService, (QStringList{"PPP", "N/A", "SLIP"}));
        QCOMPARE(doc.m_csaModem, (QStringList{"[1:1]", "N/A", "[1:1]"}));
        QCOMPARE(doc.m_csaInOctets, (QStringList{"N/A", "N/A", "N/A"}));
        // Not a list column: left alone.
        QVERIFY(doc.m_csaHostName.isEmpty());
    }

    // Marks from outside the table reach the rows they name, by session number or, without
    // one, by user, also after a rebuild wrote "N/A" for the missing number; the exports show
    // them in a last column (json: "flags") only when a row has one.
    void marksFromOutsideTheTable() {
        CQuorviaDoc doc;
        // alice has two sessions and only s1 gets marked below, which shows that a session number,
        // where there is one, decides and not the user name.
        addRow(doc, {"alice", "s1"});
        addRow(doc, {"bob", ""});
        addRow(doc, {"carol", "s3"});
        addRow(doc, {"alice", "s4"});
        CSessionView view;
        view.list.InitColumns();
        view.Rebuild(doc, plainSettings());
        // Kept for the comparison at the end, when the marks have been taken away again.
        const QByteArray plainCsv = CsvReport(view.list);
        QVERIFY(!view.list.hasMarks());
        QVERIFY(!plainCsv.contains("Marks"));

        // bob's key is made without a session number. His table cell already reads "N/A" from the
        // rebuild above, so that text has to count as no number or his mark would be lost.
        view.marks.unaccounted = {CRowMarks::Key("", "s1", "alice"), CRowMarks::Key("", "", "bob")};
        // Flapping is recorded by user and not by session, so it would reach every row of that
        // user; carol has just one.
        view.marks.flappingUsers = {"carol"};
        for (int rebuild = 0; rebuild < 2; ++rebuild) {
            view.Rebuild(doc, plainSettings());
            QList<int> marks;
            for (const CListRow& row : view.list.rows)
                marks << row.marks;
            // Rows come out last first: alice s4, carol, bob, alice s1.
            QCOMPARE(marks, (QList<int>{0, MarkFlapping, MarkUnaccounted, MarkUnaccounted}));
        }
        QCOMPARE(doc.m_csaSession.at(1), QString("N/A"));
        const QStringList text = QString::fromUtf8(TextReport(view.list, "now")).split("\r\n");
        QVERIFY2(text.at(1).endsWith(";Service;Marks;"), qPrintable(text.at(1)));
        QVERIFY(text.at(2).endsWith(";;") && text.at(3).endsWith(";flapping;"));
        const QList<QByteArray> csv = CsvReport(view.list).split('\n');
        // Splitting at the line feed leaves the carriage return on each piece. Piece 4 is the last
        // row, alice's s1.
        QVERIFY(csv.at(0).endsWith(",Marks\r") && csv.at(4).endsWith(",unaccounted\r"));
        QVERIFY(HtmlReport(view.list, 4, "now").contains("<TD>unaccounted</TD></TR>"));
        const QJsonArray rows =
            QJsonDocument::fromJson(JsonReport(view.list)).object().value("rows").toArray();
        // In JSON only the marked rows have the member, unlike the text report, where each row
        // gets the extra field.
        QVERIFY(!rows.at(0).toObject().contains("flags"));
        QCOMPARE(rows.at(1).toObject().value("flags").toArray().toVariantList(),
                 QVariantList{"flapping"});

        // No marks: the exports are what they were.
        view.marks = CRowMarks();
        // The reports read the marks from the list's rows, so clearing the view's marks shows only
        // after another rebuild.
        view.Rebuild(doc, plainSettings());
        QCOMPARE(CsvReport(view.list), plainCsv);
    }

    // Each rebuild shows the table once, also for the second completion of a single-unit run.
    void everyRebuildStartsFromAnEmptyList() {
        CQuorviaDoc doc;
        addRow(doc, {"A", "1"});
        addRow(doc, {"B", "2"});
        CSessionView view;
        view.list.InitColumns();
        view.Rebuild(doc, plainSettings());
        // Only the user name is removed, while the other arrays still hold B's cells. One row
        // remains, so the number of rows follows the user names.
        doc.m_csaUsername.removeLast();
        view.Rebuild(doc, plainSettings());
        QCOMPARE(columnOf(view.list, "Username"), QStringList{"A"});
    }

    void icons_data() {
        QTest::addColumn<QString>("modem"); // "-" for no entry
        QTest::addColumn<int>("hours");     // -1 for no entry
        QTest::addColumn<int>("showDigital");
        QTest::addColumn<int>("showExcess");
        QTest::addColumn<int>("icon");

        QTest::newRow("ordinary") << "[1:2]" << 7 << 1 << 1 << int(IconOrdinary);
        // The text only has to begin with "[0:0]"; what follows doesn't matter. Without the
        // closing bracket, as in "not quite digital", it doesn't count.
        QTest::newRow("digital") << "[0:0] ISDN" << 7 << 1 << 1 << int(IconDigitalCustomer);
        QTest::newRow("digital, marking off") << "[0:0]" << 7 << 0 << 1 << int(IconOrdinary);
        QTest::newRow("not quite digital") << "[0:0" << 7 << 1 << 1 << int(IconOrdinary);
        // The limit itself is already excessive: with a limit of 8, 7 hours are ordinary and 8 are
        // not.
        QTest::newRow("exactly the limit") << "[1:2]" << 8 << 1 << 1 << int(IconExcessiveUser);
        // Both conditions hold here, and the excess wins over the digital mark.
        QTest::newRow("excessive beats digital")
            << "[0:0]" << 9 << 1 << 1 << int(IconExcessiveUser);
        QTest::newRow("excessive, marking off") << "[1:2]" << 30 << 1 << 0 << int(IconOrdinary);
        // A missing hours entry must not be taken from elsewhere or read past the end: it counts
        // as 0, which is below the limit.
        QTest::newRow("no hours entry counts 0") << "[1:2]" << -1 << 1 << 1 << int(IconOrdinary);
        QTest::newRow("no modem entry") << "-" << 0 << 1 << 1 << int(IconOrdinary);
    }

    // With the Modem column hidden the modem text still decides the icon.
    void icons() {
        QFETCH(QString, modem);
        QFETCH(int, hours);
        QFETCH(int, showDigital);
        QFETCH(int, showExcess);
        QFETCH(int, icon);
        // Must be stored before InitColumns, which is what reads the column switches.
        Store(Setting::ColModem, 0);
        CQuorviaDoc doc;
        doc.m_csaUsername << "bob";
        if (modem != "-")
            doc.m_csaModem << modem;
        if (hours >= 0)
            doc.m_cuaElapsedHours << quint32(hours);
        CSessionView view;
        view.list.InitColumns();
        QCOMPARE(view.list.column("Modem"), -1);
        CListSettings s = plainSettings();
        s.showDigital = showDigital;
        s.showExcess = showExcess;
        s.excessive = 8;
        view.Rebuild(doc, s);
        QCOMPARE(view.list.rows.at(0).icon, icon);
        // The modem entry is made good even while its column is hidden: with none given, the table
        // reads "N/A" afterwards.
        QCOMPARE(doc.m_csaModem.value(0), modem == "-" ? QString("N/A") : modem);
    }

    // A column without a source, or whose switch in the document is off, stays empty; every
    // other cell stays under its own header.
    void columnsWithoutCellsStayEmpty() {
        // Bogus stands between real columns so that a skipped cell would move the later ones to
        // the left, and 9600 would no longer be under Xmit.
        Store(Setting::ColOrder, "Username:Bogus:Elapsed:Xmit:Session #");
        CQuorviaDoc doc;
        addRow(doc, {"bob", "7", "0:02:00", "9600"});
        // This switch belongs to the document and is separate from the stored column switches: the
        // Elapsed header stays and only its cells are left out.
        doc.m_bShowElapsed = 0;
        CSessionView view;
        view.list.InitColumns();
        view.Rebuild(doc, plainSettings());
        // The two cells without a value are empty and not "N/A", which is written only where a
        // shown column has a source but no value.
        QCOMPARE(view.list.rows.at(0).cells, (QStringList{"bob", "", "", "9600", "7"}));
    }

    void emptyTable() {
        CQuorviaDoc doc;
        doc.m_strTitle = "gw1";
        doc.m_bClearList = 1;
        CSessionView view;
        view.list.InitColumns();
        view.list.rows << CListRow{};
        // Default settings, so sorting and the login analysis are on and have to cope with a list
        // without rows.
        const CRebuildResult result = view.Rebuild(doc, CListSettings());
        QCOMPARE(view.list.rowCount(), 0);
        QCOMPARE(result.rowCount, 0);
        QVERIFY(!result.sizeColumns);
        QCOMPARE(result.windowStatus, QString("Complete - Total User Sessions: 0"));
        QCOMPARE(result.mainStatus, QString("gw1 - Total User Sessions: 0"));
        // -1 means that no header carries a sort mark, since nothing was sorted.
        QCOMPARE(view.list.sortMarkColumn, -1);
        // The request to clear the list is used up by the rebuild, like m_nInitColumns.
        QCOMPARE(doc.m_bClearList, 0);
    }

    // The sort before the login analysis decides which channel carries the sums.
    void sortedThenFolded() {
        CQuorviaDoc doc;
        doc.m_strTitle = "Night shift";
        addRow(doc, {"bob", "1", "0:05:00", "64000"});
        addRow(doc, {"amy", "2", "0:01:00", "28800", "10.0.0.9"});
        addRow(doc, {"bob", "3", "0:09:00", "64000"});
        CSessionView view;
        view.list.InitColumns();
        CListSettings s;
        // The setting counts columns from 1, while sortMarkColumn below counts from 0, so 2 here
        // becomes 1 there.
        s.columnSort = 2; // Elapsed
        // 0 sorts descending: session 3 with nine minutes, session 1 with five, then amy with one.
        s.sortAscDesc = 0;
        const CRebuildResult result = view.Rebuild(doc, s);
        // The total is taken from the sessions in the table, so it stays 3 although folding leaves
        // two rows in the list.
        QCOMPARE(result.windowStatus, QString("Complete - Total User Sessions: 3"));
        QCOMPARE(result.mainStatus, QString("Night shift - Total User Sessions: 3"));
        QCOMPARE(view.list.sortMarkColumn, 1);
        QCOMPARE(view.list.sortMarkDescending, true);
        // Of bob's two channels the first after the sort, session 3, stays and takes the sum of
        // both: 64000 + 64000 = 128000. Sorted ascending, session 1 would come first.
        QCOMPARE(columnOf(view.list, "Session #"), (QStringList{"3", "2"}));
        QCOMPARE(columnOf(view.list, "Xmit"), (QStringList{"128000", "28800"}));
        QCOMPARE(view.list.rows.at(0).icon, int(IconCombinedLogins));
        // The table keeps every channel.
        QCOMPARE(doc.m_csaXmit, (QStringList{"64000", "28800", "64000"}));
    }

    void hostNamesLookedUpOnceAndStored() {
        CQuorviaDoc doc;
        // One row for each way a name can come about: found by lookup, no address, all zeros,
        // already stored, looked up without an answer, and not a full address.
        addRow(doc, {"a", "1", "", "", "010.000.000.001"});
        addRow(doc, {"b", "2", "", "", ""});
        addRow(doc, {"c", "3", "", "", "000.000.000.000"});
        addRow(doc, {"d", "4", "", "", "010.000.000.004"});
        addRow(doc, {"e", "5", "", "", "010.000.000.002"});
        addRow(doc, {"f", "6", "", "", "10.1.2"});
        doc.m_csaHostName << ""
                          << ""
                          << ""
                          << "kept.example"; // shorter than the table
        CSessionView view;
        view.list.InitColumns();
        QStringList statuses, lookups;
        view.setStatusHandler([&](const QString& s) { statuses << s; });
        view.setReverseLookup([&](const QString& plain) {
            lookups << plain;
            return plain == "10.0.0.1" ? QString("gw.example") : QString();
        });
        CListSettings s = plainSettings();
        s.resolveHosts = 1;
        view.Rebuild(doc, s);

        // In table order. A lookup without an answer leaves the address in its padded form, an
        // incomplete address stands for itself, a missing one gives "N/A", and the all-zero
        // address gives an empty name.
        const QStringList names = {"gw.example",      "N/A",   "", "kept.example",
                                   "010.000.000.002", "10.1.2"};
        QStringList reversed = names;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(columnOf(view.list, "IP Address"), reversed);
        // Only two of the six rows need a lookup; the missing and the incomplete address are never
        // passed to it.
        QCOMPARE(lookups, (QStringList{"10.0.0.1", "10.0.0.2"}));
        // Messages come in table order, although the list is reversed. They also appear for rows
        // that end without a lookup, but not for the all-zero address or for a name already
        // stored.
        QCOMPARE(statuses, (QStringList{"Resolving: [010.000.000.001]", "Resolving: [N/A]",
                                        "Resolving: [010.000.000.002]", "Resolving: [10.1.2]"}));
        QCOMPARE(doc.m_csaHostName, names);
        QCOMPARE(doc.m_csaIpAddress.at(1), QString("N/A"));

        lookups.clear();
        statuses.clear();
        // The second rebuild takes each name from the table, including those that are just the
        // address again, so a failed lookup is not repeated.
        view.Rebuild(doc, s);
        QCOMPARE(columnOf(view.list, "IP Address"), reversed);
        QVERIFY(lookups.isEmpty());
        QVERIFY(statuses.isEmpty());
    }

    void loopbackNameStoredBack() {
        CQuorviaDoc doc;
        addRow(doc, {"bob", "1", "", "", "127.000.000.001"});
        // No lookup is set on this view, so it uses its own, which asks the machine the test runs
        // on.
        CSessionView view;
        view.list.InitColumns();
        CListSettings s = plainSettings();
        s.resolveHosts = 1;
        view.Rebuild(doc, s);
        const QString name = view.list.cell(0, view.list.column("IP Address"));
        QVERIFY(!name.isEmpty());
        QVERIFY(name != "127.000.000.001");
        // The loopback's name differs between machines, so it is compared with what
        // ReverseLookupName gives here and not with a fixed text.
        QCOMPARE(name, ReverseLookupName("127.0.0.1"));
        QCOMPARE(doc.m_csaHostName, QStringList{name});
    }

    void resolveAddress_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("needed");
        QTest::addColumn<int>("resolvedBefore");
        QTest::addColumn<QString>("answer"); // what the resolver says; empty: the real one
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("polled");
        QTest::addColumn<bool>("message");

        // When no lookup is needed, the result is just the earlier resolved state and the polled
        // address stays as it was.
        QTest::newRow("nothing to do, resolved") << "x" << 0 << 1 << "" << 1 << "old" << false;
        QTest::newRow("nothing to do, not resolved") << "x" << 0 << 0 << "" << 0 << "old" << false;
        // The resolver would answer "NONE", which counts as a failure in the last case, so success
        // here shows that an address in numbers never gets that far.
        QTest::newRow("address with port taken as it is")
            << "10.1.2.3:1161" << 1 << 0 << "NONE" << 1 << "10.1.2.3:1161" << false;
        // The name is looked up without its port, by the real resolver, and the port is put back
        // behind the address found.
        QTest::newRow("name looked up, port kept")
            << "localhost:1161" << 1 << 0 << "" << 1 << "127.0.0.1:1161" << false;
        // The host counted as resolved before. A failure takes that back but leaves the old polled
        // address in place.
        QTest::newRow("name not found") << "nohost" << 1 << 1 << "NONE" << 0 << "old" << true;
    }

    void resolveAddress() {
        QFETCH(QString, host);
        QFETCH(int, needed);
        QFETCH(int, resolvedBefore);
        QFETCH(QString, answer);
        QFETCH(int, result);
        QFETCH(QString, polled);
        QFETCH(bool, message);
        CHostParams hp;
        CHostParams::Fields f;
        f.host = host;
        f.polledAddress = "old";
        f.resolveNeeded = needed;
        f.resolved = resolvedBefore;
        hp.set(f);
        // Takes the place of the message box while it is in scope, so the test doesn't wait for a
        // click, and keeps the texts and icons for the checks below.
        CMessageRecorder shown(CMessageBox::IdOk);
        // Left empty, it makes ResolveAddress use the real resolver.
        std::function<QString(const QString&)> resolver;
        if (!answer.isEmpty())
            resolver = [&](const QString&) { return answer; };
        QCOMPARE(CSessionView::ResolveAddress(hp, resolver), result);
        QCOMPARE(hp.get().polledAddress, polled);
        QCOMPARE(hp.get().resolved, result);
        // The request for a lookup is still set afterwards, even after a success; ResolveAddress
        // leaves it alone.
        QCOMPARE(hp.get().resolveNeeded, needed);
        QCOMPARE(shown.messages, message ? QStringList{"Host Not defined in DNS"} : QStringList{});
        QCOMPARE(shown.icons, message ? QList<int>{CMessageBox::NoIcon} : QList<int>{});
    }

private:
    // A later rebuild shows the table as it stands, whatever the list showed before: cells
    // that changed, sessions gone above the others, an entry emptied, an empty user name, a
    // control character.
    void laterRebuildShowsTheTableAsItStands() {
        const QList<Row> before = {{"gone", "1"},
                                   {"amy", "2", "0:01:00", "28800", "10.0.0.2"},
                                   {"bob", "3", "0:02:00", "33600", "10.0.0.3"},
                                   {"cy", "4", "0:03:00", "31200", "10.0.0.4"}};
        const QList<Row> after = {{"amy", "2", "0:02:00", "28800", "10.0.0.2"},
                                  {"", "3", "0:02:00", "33600", "10.0.0.3"},
                                  {"cy", "4", "0:03:00", "", "10.0.0.4"},
                                  {"dee", "5", "0:00:10", "26400", QString("10.0.0.5") + QChar(7)}};
        CQuorviaDoc first;
        for (const Row& r : before)
            addRow(first, r);
        CSessionView view;
        view.list.InitColumns();
        view.Rebuild(first, plainSettings());

        const auto fill = [&](CQuorviaDoc& doc) {
            for (const Row& r : after)
                addRow(doc, r);
        };
        CQuorviaDoc doc, same;
        fill(doc);
        fill(same);
        view.Rebuild(doc, plainSettings());
        CSessionView fresh;
        fresh.list.InitColumns();
        fresh.Rebuild(same, plainSettings());

        QCOMPARE(view.list.headers, fresh.list.headers);
        QCOMPARE(view.list.rowCount(), fresh.list.rowCount());
        for (int r = 0; r < fresh.list.rowCount(); ++r) {
            QCOMPARE(view.list.rows.at(r).cells, fresh.list.rows.at(r).cells);
            QCOMPARE(view.list.rows.at(r).icon, fresh.list.rows.at(r).icon);
        }
        QCOMPARE(columnOf(view.list, "Username"), (QStringList{"dee", "cy", "", "amy"}));
        QCOMPARE(columnOf(view.list, "Xmit"), (QStringList{"26400", "N/A", "33600", "28800"}));
        QCOMPARE(columnOf(view.list, "IP Address").first(), QString("10.0.0.5\\x07"));
        QCOMPARE(doc.m_csaXmit, (QStringList{"28800", "33600", "N/A", "26400"}));
        QCOMPARE(doc.m_csaIpAddress.at(3), QString("10.0.0.5") + QChar(7));
    }

    // A pointer because the test object lives through all tests while the settings must last for
    // just one: init makes them and cleanup destroys them, so no test sees what another has
    // stored.
    std::unique_ptr<CTestSettings> m_settings;
};

// No window is opened here: the view is checked through its list and results alone, so a core
// application is enough.
QTEST_GUILESS_MAIN(TestSessionList)
#include "tst_sessionlist.moc"
