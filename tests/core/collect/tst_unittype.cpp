/*
 * Pins two independent look-ups on the same description text, one giving a numeric unit code and
 * one a display name, then checks the table that turns codes into names. The two look-ups may
 * disagree on one text, so each data row states both results.
 */
#include "collect/UnitType.h"

#include <QtTest>

class TestUnitType : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detection_data() {
        QTest::addColumn<QString>("descr");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("ascend") << "Ascend MAX 4048 9.0" << 1 << "Ascend";
        QTest::newRow("livingston") << "Livingston PortMaster ComOS 3.9" << 2 << "Livingston";
        QTest::newRow("lucent") << "Lucent PortMaster 3" << 2 << "Livingston";
        // Worker: last match wins. View: first match wins.
        QTest::newRow("lucent ascend") << "Lucent Ascend MAX TNT" << 1 << "Livingston";
        QTest::newRow("patton") << "Patton 2960 RAS" << 3 << "Patton";
        QTest::newRow("versanet") << "VersaNet ISP Accelerator 2.1" << 4 << "VersaNet";
        QTest::newRow("cisco") << "Cisco Internetwork Operating System AS5300" << 5 << "Cisco";
        // The code look-up knows this text but the name look-up does not, although code 6 itself
        // is named "3Com" in makeNames.
        QTest::newRow("3com") << "3COM Total Control NETServer" << 6 << "None";
        QTest::newRow("cisco then 3com") << "Cisco 3COM" << 6 << "Cisco";
        // Matching is case-sensitive: "ascend" does not count as "Ascend", so both look-ups fall
        // back to 0 and "None".
        QTest::newRow("lower case") << "ascend max" << 0 << "None";
        QTest::newRow("3com in mixed case") << "3Com NETServer" << 0 << "None";
        QTest::newRow("empty") << "" << 0 << "None";
    }
    void detection() {
        QFETCH(QString, descr);
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(UnitMakeFromDescription(descr), code);
        QCOMPARE(UnitMakeNameFromDescription(descr), name);
    }

    void makeNames() {
        // Position is the code, so order matters: index 2 must be "Livingston".
        const QStringList expected = {"None",     "Ascend", "Livingston", "Patton",
                                      "VersaNet", "Cisco",  "3Com",       "accel-ppp"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(UnitMakeName(UnitMake(i)), expected.at(i));
        // One past the last code still yields a name.
        QCOMPARE(UnitMakeName(UnitMake(8)), QString("None"));
    }
};

QTEST_GUILESS_MAIN(TestUnitType)
#include "tst_unittype.moc"
