// Multiple logins and the folding of combined channels, on lists built here.
#include "LoginFixtures.h"
#include "view/ListSettings.h"
#include "view/LoginAnalysis.h"
#include "view/SessionList.h"

#include <QtTest>

namespace {

// Rows are written "user|address|xmit|recv|elapsed"; results add "|icon".
const QStringList kHeaders = {"Username", "IP Address", "Xmit", "Recv", "Elapsed"};

// Builds rows as short as possible to read in the tables below. The icon stays at the default of
// CListRow, which the expected texts show as 3, so a 3 in a result means the row was never marked.
CSessionList makeList(const QStringList& headers, const QStringList& rows) {
    CSessionList list;
    list.headers = headers;
    for (const QString& r : rows) {
        CListRow row;
        row.cells = r.split('|');
        row.cells.resize(headers.size());
        list.rows << row;
    }
    return list;
}

// Flattens rows to text so that one QCOMPARE covers row order, row count, cells and icons
// together. In the results 0 is a multiple login, 3 an ordinary row and 4 a combined login.
// Headers are not part of the text.
QStringList describe(const CSessionList& list) {
    QStringList out;
    for (const CListRow& r : list.rows)
        out << r.cells.join('|') + '|' + QString::number(r.icon);
    return out;
}

} // namespace

// Qt Test runs a slot once for each row that the slot of the same name plus "_data" adds. The
// first pair holds worked cases, the second compares two implementations on generated lists.
class TestLogins : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected rows carry the final icon as an extra last cell, while the input rows have
    // none. Each case states both settings, because together they decide whether rows are folded,
    // only marked or left alone.
    void folding_data() {
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("combined");
        QTest::addColumn<int>("showLogins");
        QTest::addColumn<QStringList>("expected");

        const QStringList noIp = {"Username", "Xmit", "Recv", "Elapsed"};
        // Different addresses mean different logins: nothing is added up and both rows survive.
        QTest::newRow("separate logins both marked")
            << kHeaders
            << QStringList{"bob|10.0.0.1|28800|28800|0:01:00", "bob|10.0.0.2|28800|28800|0:02:00"}
            << 1 << 1
            << QStringList{"bob|10.0.0.1|28800|28800|0:01:00|0",
                           "bob|10.0.0.2|28800|28800|0:02:00|0"};
        // The speeds add up to 64000 + 64000 = 128000, while the elapsed time is not a sum: the
        // greater text, 0:10:00, is kept.
        QTest::newRow("two 64000 channels fold")
            << kHeaders
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00", "bob|10.0.0.1|64000|64000|0:09:30"}
            << 1 << 1 << QStringList{"bob|10.0.0.1|128000|128000|0:10:00|4"};
        // The sums are 33600 + 31200 = 64800, well above 56000, and still the icon is 0. The speed
        // of a single channel decides the combined icon, not the total.
        QTest::newRow("analogue channels fold without the combined icon")
            << kHeaders
            << QStringList{"bob|10.0.0.1|33600|33600|0:10:00", "bob|10.0.0.1|31200|31200|0:09:30"}
            << 1 << 1 << QStringList{"bob|10.0.0.1|64800|64800|0:10:00|0"};
        // Only the first row's Recv reaches 56000. The sums are 28800 + 28800 = 57600 and 56000 +
        // 9600 = 65600.
        QTest::newRow("one 56000 side is enough, recv alone too")
            << kHeaders
            << QStringList{"bob|10.0.0.1|28800|56000|0:01:00", "bob|10.0.0.1|28800|9600|0:01:00"}
            << 1 << 1 << QStringList{"bob|10.0.0.1|57600|65600|0:01:00|4"};
        QTest::newRow("address taken over from a later channel")
            << kHeaders
            << QStringList{"bob|000.000.000.000|1|1|0:01:00", "bob|10.0.0.7|2|2|0:01:00"} << 1 << 1
            << QStringList{"bob|10.0.0.7|3|3|0:01:00|0"};
        QTest::newRow("channel without address folds into the first")
            << kHeaders
            << QStringList{"bob|10.0.0.7|1|1|0:01:00", "bob|000.000.000.000|2|2|0:01:00"} << 1 << 1
            << QStringList{"bob|10.0.0.7|3|3|0:01:00|0"};
        // "N/A" + 9600 gives 9600. "33600bps" counts as 33600 and " 12" as 12 despite the blank,
        // which gives 33612.
        QTest::newRow("non-numeric speeds add as 0, leading digits count")
            << kHeaders
            << QStringList{"bob|10.0.0.1|N/A|33600bps|0:01:00", "bob|10.0.0.1|9600| 12|0:01:00"}
            << 1 << 1 << QStringList{"bob|10.0.0.1|9600|33612|0:01:00|0"};
        // Elapsed times compare as text, so "9:59:59" beats "10:00:00" because '9' sorts after
        // '1'. Comparing them as durations would break this case.
        QTest::newRow("elapsed greater by bytes")
            << kHeaders << QStringList{"bob|10.0.0.1|1|1|10:00:00", "bob|10.0.0.1|1|1|9:59:59"} << 1
            << 1 << QStringList{"bob|10.0.0.1|2|2|9:59:59|0"};
        // The sum is 3 * 64000 = 192000. The elapsed time comes from the middle row, so the
        // greatest value has to be carried through every fold.
        QTest::newRow("three channels sum into the first")
            << kHeaders
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00", "bob|10.0.0.1|64000|64000|0:12:00",
                           "bob|000.000.000.000|64000|64000|0:11:00"}
            << 1 << 1 << QStringList{"bob|10.0.0.1|192000|192000|0:12:00|4"};
        // With folding off, even two 64000 channels from one address get the multiple login icon
        // 0, not the combined icon 4.
        QTest::newRow("combined off only marks")
            << kHeaders
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00", "bob|10.0.0.1|64000|64000|0:09:30"}
            << 0 << 1
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00|0",
                           "bob|10.0.0.1|64000|64000|0:09:30|0"};
        // Without addresses there is no telling one login's channels from two logins, so nothing
        // folds although combined is 1.
        QTest::newRow("no IP Address column only marks")
            << noIp << QStringList{"bob|64000|64000|0:10:00", "bob|64000|64000|0:09:30"} << 1 << 1
            << QStringList{"bob|64000|64000|0:10:00|0", "bob|64000|64000|0:09:30|0"};
        // showLogins overrides combined: with it at 0 there is neither marking nor folding.
        QTest::newRow("logins off: nothing")
            << kHeaders
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00", "bob|10.0.0.1|64000|64000|0:09:30"}
            << 1 << 0
            << QStringList{"bob|10.0.0.1|64000|64000|0:10:00|3",
                           "bob|10.0.0.1|64000|64000|0:09:30|3"};
        // The first and third rows are the same user and fold to 1 + 2 = 3. Trimming serves the
        // comparison alone, as the surviving cell keeps its leading blank.
        QTest::newRow("blanks around names do not count, case does")
            << kHeaders
            << QStringList{" bob|10.0.0.1|1|1|0:01:00", "Bob|10.0.0.1|1|1|0:01:00",
                           "bob |10.0.0.1|2|2|0:01:00"}
            << 1 << 1 << QStringList{" bob|10.0.0.1|3|3|0:01:00|0", "Bob|10.0.0.1|1|1|0:01:00|3"};
        // Equal addresses do not help here: rows without a usable name neither fold nor get a
        // mark. The name " " is empty once trimmed.
        QTest::newRow("N/A and empty names are never marked")
            << kHeaders
            << QStringList{"N/A|10.0.0.1|1|1|0:01:00", "N/A|10.0.0.1|1|1|0:01:00",
                           "|10.0.0.1|1|1|0:01:00", " |10.0.0.1|1|1|0:01:00"}
            << 1 << 1
            << QStringList{"N/A|10.0.0.1|1|1|0:01:00|3", "N/A|10.0.0.1|1|1|0:01:00|3",
                           "|10.0.0.1|1|1|0:01:00|3", " |10.0.0.1|1|1|0:01:00|3"};
        // A channel without an address belongs to both logins: its speeds count in each.
        QTest::newRow("addressless channel shared by two logins")
            << kHeaders
            << QStringList{"bob|10.0.0.1|1|1|0:01:00", "bob|10.0.0.2|10|10|0:01:00",
                           "bob|000.000.000.000|100|100|0:01:00"}
            << 1 << 1
            << QStringList{"bob|10.0.0.1|101|101|0:01:00|0", "bob|10.0.0.2|110|110|0:01:00|0"};
        // Marks are set pair by pair: a later separate login turns the combined mark back.
        QTest::newRow("later pair overrides the combined mark")
            << kHeaders
            << QStringList{"bob|10.0.0.1|64000|64000|0:01:00", "bob|10.0.0.1|64000|64000|0:01:00",
                           "bob|10.0.0.9|28800|28800|0:01:00"}
            << 1 << 1
            << QStringList{"bob|10.0.0.1|128000|128000|0:01:00|0",
                           "bob|10.0.0.9|28800|28800|0:01:00|0"};
        // Each user folds into his own first row, so the order bob, amy, cy of first appearance
        // survives the removals. cy has a single row and keeps icon 3.
        QTest::newRow("other users between stay in place")
            << kHeaders
            << QStringList{"bob|10.0.0.1|1|1|0:01:00", "amy|10.0.0.5|1|1|0:01:00",
                           "bob|10.0.0.1|1|1|0:01:00", "amy|10.0.0.5|1|1|0:01:00",
                           "cy|10.0.0.6|1|1|0:01:00"}
            << 1 << 1
            << QStringList{"bob|10.0.0.1|2|2|0:01:00|0", "amy|10.0.0.5|2|2|0:01:00|0",
                           "cy|10.0.0.6|1|1|0:01:00|3"};
        // The list shows the first column's icon only: a mark on a later user name column
        // does not show, the folding still happens.
        QTest::newRow("user name not the first column")
            << QStringList{"IP Address", "Username", "Xmit", "Recv", "Elapsed"}
            << QStringList{"10.0.0.1|bob|64000|64000|0:10:00", "10.0.0.1|bob|64000|64000|0:09:30"}
            << 1 << 1 << QStringList{"10.0.0.1|bob|128000|128000|0:10:00|3"};
        // Two otherwise identical rows stay, since logins are matched by user name first.
        QTest::newRow("no user name column: nothing")
            << QStringList{"IP Address", "Xmit"} << QStringList{"10.0.0.1|1", "10.0.0.1|1"} << 1
            << 1 << QStringList{"10.0.0.1|1|3", "10.0.0.1|1|3"};
    }

    // FindDualLogins changes the list in place, so the list is described after the call.
    void folding() {
        QFETCH(QStringList, headers);
        QFETCH(QStringList, rows);
        QFETCH(int, combined);
        QFETCH(int, showLogins);
        QFETCH(QStringList, expected);
        CListSettings settings;
        settings.combined = combined;
        settings.showLogins = showLogins;
        CSessionList list = makeList(headers, rows);
        CLoginAnalysis::FindDualLogins(list, settings);
        QCOMPARE(describe(list), expected);
    }

    // The grouped walk must give exactly what walking every pair gives, marks, sums and
    // survivors alike, whatever the settings and column layout.
    void sameAsPairwiseWalk_data() {
        // An empty dropColumn leaves the columns complete. userLast moves the first column to the
        // end.
        QTest::addColumn<int>("combined");
        QTest::addColumn<QString>("dropColumn");
        QTest::addColumn<bool>("userLast");
        QTest::newRow("default") << 1 << QString() << false;
        QTest::newRow("combined off") << 0 << QString() << false;
        QTest::newRow("no Xmit") << 1 << QString("Xmit") << false;
        QTest::newRow("no Elapsed") << 1 << QString("Elapsed") << false;
        QTest::newRow("user name last") << 1 << QString() << true;
    }

    // PairwiseFindDualLogins serves as the reference. A change of the folding rules has to be made
    // in both walks, or this test fails.
    void sameAsPairwiseWalk() {
        QFETCH(int, combined);
        QFETCH(QString, dropColumn);
        QFETCH(bool, userLast);
        CListSettings settings;
        settings.combined = combined;
        // Odd seeds take the small form with sizes from 13 to 51, even seeds the one of 600, which
        // makes twenty lists of each kind per row.
        for (quint32 seed = 1; seed <= 40; ++seed) {
            // Small lists crowd many channels into three names; big ones are the usual mix.
            CSessionList list = seed % 2 ? MakeLoginList(12 + int(seed), seed, true, 3)
                                         : MakeLoginList(600, seed, true);
            // Headers and cells must move by the same indexes, otherwise a column's values would
            // end up under another header.
            auto moveColumn = [&](int from, int to) {
                list.headers.move(from, to);
                for (CListRow& r : list.rows)
                    r.cells.move(from, to);
            };
            if (!dropColumn.isEmpty()) {
                // The index is looked up before the header goes, and the same index then serves
                // every row.
                const int c = list.column(dropColumn);
                list.headers.removeAt(c);
                for (CListRow& r : list.rows)
                    r.cells.removeAt(c);
            }
            // The header count is read after a column may have been dropped, so the target is the
            // last column that is left.
            if (userLast)
                moveColumn(0, int(list.headers.size()) - 1);
            // The copy is taken after the layout changes and before either walk, because both
            // walks change the list they are given.
            CSessionList reference = list;
            PairwiseFindDualLogins(reference, settings);
            CLoginAnalysis::FindDualLogins(list, settings);
            QCOMPARE(describe(list), describe(reference));
        }
    }
};

// The tests need no window system. The .moc include below is required because the Q_OBJECT class
// is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestLogins)
#include "tst_logins.moc"
