// Sorting the session list by a column: the kinds, the keys, automatic and click sorting.
#include "view/SessionList.h"
#include "view/SortClass.h"

#include <QtTest>

namespace {

// A list of one column under the given header, then a second column numbering the rows in
// their original order, so equal keys show whether they kept it.
CSessionList oneColumn(const QString& header, const QStringList& cells) {
    // The cells {"b", "a"} give the rows {"b", "0"} and {"a", "1"}. Once sorted, columnOf(list, 1)
    // reads "1", "0", which is where each row stood at the start.
    CSessionList list;
    list.headers = QStringList{header, "Order"};
    for (int i = 0; i < cells.size(); ++i)
        list.rows << CListRow{QStringList{cells.at(i), QString::number(i)}, IconOrdinary};
    return list;
}

QStringList columnOf(const CSessionList& list, int column) {
    // Reads the cells in the present row order, so calling it after a sort shows what the sort did
    // to the rows.
    QStringList out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.cell(r, column);
    return out;
}

} // namespace

// The tests share no state: each builds its own list on the stack, so they can run alone or in
// another order.
class TestSorting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortByColumn_data() {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");

        // Sorted as text, 115200 would come first and N/A last, so the expected order holds only
        // for numbers with N/A taken as 0.
        QTest::newRow("speeds as numbers, N/A is 0")
            << "Xmit" << QStringList{"115200", "9600", "N/A", "28800"} << true
            << QStringList{"N/A", "9600", "28800", "115200"};
        QTest::newRow("numbers descending") << "Recv" << QStringList{"9600", "115200", "28800"}
                                            << false << QStringList{"115200", "28800", "9600"};
        // A leading blank and a sign are accepted, and reading stops at the first character that
        // is no digit. The keys are -5, 3, 7 and 12, whereas text order would put "+7" and "12abc"
        // before "3".
        QTest::newRow("signs, blanks and trailing text")
            << "Packets In" << QStringList{"12abc", " -5", "+7", "3"} << true
            << QStringList{" -5", "3", "+7", "12abc"};
        QTest::newRow("header trimmed at the end only")
            << "MTU  " << QStringList{"1500", "576"} << true << QStringList{"576", "1500"};
        // The cells are already in text order, so they must stay put. A sort by number would swap
        // them, as in the row before this one.
        QTest::newRow("blank before the header makes it text")
            << " MTU" << QStringList{"1500", "576"} << true << QStringList{"1500", "576"};
        // A plain byte comparison would put "Bob" first, because "B" (0x42) is below "a" (0x61).
        QTest::newRow("names without regard to case")
            << "Username" << QStringList{"carol", "Bob", "alice"} << true
            << QStringList{"alice", "Bob", "carol"};
        QTest::newRow("names descending") << "Username" << QStringList{"Bob", "carol", "alice"}
                                          << false << QStringList{"carol", "Bob", "alice"};
        // The texts are compared, not the durations: "1" is below "9", so ten hours come before
        // nine.
        QTest::newRow("times as texts") << "Elapsed" << QStringList{"9:00:00", "10:00:00"} << true
                                        << QStringList{"10:00:00", "9:00:00"};
        // Folded lower case puts "_" (0x5F) before letters, as upper case would not.
        QTest::newRow("letters fold to lower case before bytes compare")
            << "Service" << QStringList{"b", "_x", "A"} << true << QStringList{"_x", "A", "b"};
        QTest::newRow("unknown header sorts as text")
            << "Whatever" << QStringList{"10", "9"} << true << QStringList{"10", "9"};
    }

    void sortByColumn() {
        QFETCH(QString, header);
        QFETCH(QStringList, cells);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        CSessionList list = oneColumn(header, cells);
        CSortClass::SortByColumn(list, 0, ascending);
        QCOMPARE(columnOf(list, 0), expected);
    }

    void equalKeysKeepTheirOrder() {
        CSessionList list = oneColumn("Username", {"bob", "Amy", "BOB", "amy", "Bob"});
        CSortClass::SortByColumn(list, 0, true);
        // With case ignored the keys are bob, amy, bob, amy, bob. The two amy rows, 1 and 3, come
        // first, then the bob rows 0, 2 and 4, each group in its old order.
        QCOMPARE(columnOf(list, 1), (QStringList{"1", "3", "0", "2", "4"}));
        list = oneColumn("Xmit", {"N/A", "0", "x", "5"});
        CSortClass::SortByColumn(list, 0, false);
        // N/A, 0 and x all have the key 0. Descending puts row 3 in front and must still leave the
        // ties as 0, 1, 2; reversing an ascending result would give 3, 2, 1, 0.
        QCOMPARE(columnOf(list, 1), (QStringList{"3", "0", "1", "2"}));
    }

    void columnBeyondTheLastKeepsTheOrder() {
        CSessionList list = oneColumn("Xmit", {"3", "1", "2"});
        // The list has two columns, so column 5 gives no keys to sort by. The rows stay as they
        // are, yet the mark still takes the number asked for.
        list.AutoSort(5, true);
        QCOMPARE(columnOf(list, 0), (QStringList{"3", "1", "2"}));
        QCOMPARE(list.sortMarkColumn, 5);
    }

    void clicksAlternateOnOneColumnAndRestartOnAnother() {
        CSessionList list;
        list.headers = QStringList{"Recv", "MTU"};
        // The first element spells out std::pair because the element type is deduced from it; the
        // bare braces after it have no type of their own.
        for (const auto& [recv, mtu] : {std::pair{"300", "20"}, {"100", "30"}, {"200", "10"}})
            list.rows << CListRow{QStringList{recv, mtu}, IconOrdinary};

        list.OnColumnclick(0);
        QCOMPARE(columnOf(list, 0), (QStringList{"100", "200", "300"}));
        QCOMPARE(list.sortMarkColumn, 0);
        QCOMPARE(list.sortMarkDescending, false);
        list.OnColumnclick(0);
        QCOMPARE(columnOf(list, 0), (QStringList{"300", "200", "100"}));
        QCOMPARE(list.sortMarkDescending, true);
        // The last click left column 0 descending. Another column must not inherit that direction,
        // so it starts ascending.
        list.OnColumnclick(1);
        QCOMPARE(columnOf(list, 1), (QStringList{"10", "20", "30"}));
        QCOMPARE(list.sortMarkColumn, 1);
        QCOMPARE(list.sortMarkDescending, false);
        list.OnColumnclick(1);
        QCOMPARE(columnOf(list, 1), (QStringList{"30", "20", "10"}));
    }

    void automaticSortLeavesTheClickState() {
        CSessionList list = oneColumn("Username", {"bob", "carol", "alice"});
        list.AutoSort(0, false);
        QCOMPARE(columnOf(list, 0), (QStringList{"carol", "bob", "alice"}));
        // Sorted descending: the mark says so (its triangle points up).
        QCOMPARE(list.sortMarkColumn, 0);
        QCOMPARE(list.sortMarkDescending, true);
        // -1 means that no column has been clicked. Had AutoSort recorded column 0 here, the first
        // click below would count as a second one and sort descending.
        QCOMPARE(list.lastClickedColumn, -1);

        list.AutoSort(0, true);
        QCOMPARE(list.sortMarkDescending, false);
        // The first click does not know about the automatic sort: ascending again.
        list.OnColumnclick(0);
        QCOMPARE(columnOf(list, 0), (QStringList{"alice", "bob", "carol"}));
        list.OnColumnclick(0);
        QCOMPARE(columnOf(list, 0), (QStringList{"carol", "bob", "alice"}));
    }
};

// The list and the sort need no window, so a QCoreApplication is enough and the test runs without
// a display.
QTEST_GUILESS_MAIN(TestSorting)
#include "tst_sorting.moc"
