#include "Testbed.h"
#include "document/QuorviaDoc.h"

#include <QBuffer>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A table of n rows whose cells name their column and row.
void fill(CQuorviaDoc& doc, int rows) {
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < CSessionTable::kTextColumns; ++c)
            doc.textColumn(c).append(QStringLiteral("c%1r%2").arg(c).arg(r));
        doc.m_cuaElapsedHours.append(quint32(r * 7 + 1));
    }
}

QByteArray save(CQuorviaDoc& doc) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    if (!doc.Serialize(buf, true))
        return {};
    return buf.data();
}

int load(CQuorviaDoc& doc, const QByteArray& bytes) {
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    return doc.Serialize(buf, false);
}

QByteArray le32(quint32 v) {
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}

} // namespace

class TestSessionFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { m_settings = std::make_unique<CTestSettings>(); }

    void emptyTableLayout() {
        CQuorviaDoc doc;
        doc.m_bMulti = 1;
        doc.m_strHost = "10.0.0.1";
        doc.m_strCommunity = "pub";
        doc.m_strGroupName = "G";
        const QByteArray expected = le32(0) + le32(1) +
                                    QByteArray("\x08"
                                               "10.0.0.1") +
                                    QByteArray("\x03pub") + QByteArray(1, '\0') +
                                    QByteArray("\x01G");
        QCOMPARE(save(doc), expected);
    }

    void rowRecordOrder() {
        CQuorviaDoc doc;
        fill(doc, 1);
        const QByteArray bytes = save(doc);
        // user, ip, service, modem, elapsed, xmit, recv, session, alias, hours, host name,
        // idle, mtu, in octets, out octets
        QByteArray expected = le32(1);
        const int order[] = {0, 9, 11, 8, 1, 3, 4, 10, 12, -1, 13, 2, 7, 5, 6};
        for (int c : order) {
            if (c < 0) {
                expected += le32(1);
                continue;
            }
            const QByteArray cell = QStringLiteral("c%1r0").arg(c).toLatin1();
            expected += char(cell.size()) + cell;
        }
        QVERIFY(bytes.startsWith(expected));
        QCOMPARE(bytes.size(), expected.size() + 4 + 4);
    }

    void lengthPrefixes_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("254") << 254 << QByteArray("\xFE", 1);
        QTest::newRow("255") << 255 << QByteArray("\xFF\xFF\x00", 3);
        QTest::newRow("65533") << 65533 << QByteArray("\xFF\xFD\xFF", 3);
        QTest::newRow("65534") << 65534 << QByteArray("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7);
        QTest::newRow("70000") << 70000 << QByteArray("\xFF\xFF\xFF\x70\x11\x01\x00", 7);
        // Longer than the reader's window can hold even with its spare room: the window grows.
        QTest::newRow("300000") << 300000 << QByteArray("\xFF\xFF\xFF\xE0\x93\x04\x00", 7);
    }
    void lengthPrefixes() {
        QFETCH(int, length);
        QFETCH(QByteArray, prefix);
        CQuorviaDoc doc;
        fill(doc, 2);
        // Every byte value survives, not only printable text.
        QString name;
        for (int i = 0; i < length; ++i)
            name.append(QChar(uchar((i * 37 + 1) & 0xFF)));
        doc.m_csaUsername.set(1, name);
        doc.m_strGroupName = name;
        const QByteArray bytes = save(doc);
        QVERIFY(bytes.contains(prefix + name.toLatin1()));

        CQuorviaDoc back;
        back.m_csaCallRef = {"kept"};
        QCOMPARE(load(back, bytes), 1);
        QCOMPARE(back.m_bLoaded, 1);
        QCOMPARE(back.m_csaUsername.at(1), name);
        QCOMPARE(back.m_strGroupName, name);
        for (int c = 0; c < CSessionTable::kTextColumns; ++c) {
            if (c == 14) // call references are not saved: whatever was there stays
                continue;
            QCOMPARE(back.textColumn(c).size(), 2);
            if (c != 0)
                QCOMPARE(back.textColumn(c), doc.textColumn(c));
        }
        QCOMPARE(back.m_csaCallRef, QStringList({"kept"}));
        QCOMPARE(back.m_cuaElapsedHours, doc.m_cuaElapsedHours);
        QCOMPARE(save(back), bytes);
    }

    void roundTripThroughFile() {
        QTemporaryDir dir;
        CQuorviaDoc doc;
        fill(doc, 30);
        doc.m_bMulti = 1;
        doc.m_strAlias = "pop-3";
        const QString path = dir.filePath("a.quor");
        QCOMPARE(doc.SaveFile(path), 1);
        CQuorviaDoc back;
        QCOMPARE(back.LoadFile(path), 1);
        QCOMPARE(back.m_csaOutOctets, doc.m_csaOutOctets);
        QCOMPARE(back.m_strAlias, QString("pop-3"));
        QCOMPARE(back.m_bMulti, 1);
        QCOMPARE(back.LoadFile(dir.filePath("missing.quor")), 0);
        QVERIFY(!back.m_strError.isEmpty());
    }

    // A large table read straight from the file: every cell back in place, texts that recur
    // as well as unique ones, and saved again to the same bytes; the same file with a broken
    // tail fails as a buffer read does.
    void largeRoundTrip() {
        QTemporaryDir dir;
        CQuorviaDoc doc;
        const int rows = 100000;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < CSessionTable::kTextColumns; ++c) {
                QString cell;
                if (c == 11 || c == 7) // service, MTU: a few values over and over
                    cell = QStringLiteral("v%1").arg(r % 3);
                else if (c == 0 && r % 9973 == 0) // now and then a name past 255 bytes
                    cell = QString(300 + r % 7, QChar('a' + r % 26));
                else if (c == 5 && r % 13 == 0) // any byte at all, control bytes among them
                    cell = QString::fromLatin1(QByteArray("\x00\x1b\x7f\x9f\xe9\xff", 6))
                               .repeated(1 + r % 3);
                else if (c != 14 && (r + c) % 11 != 0) // and some empty cells
                    cell = QStringLiteral("c%1r%2").arg(c).arg(r);
                doc.textColumn(c).append(cell);
            }
            doc.m_cuaElapsedHours.append(quint32(r));
        }
        doc.m_strGroupName = "big";
        const QString path = dir.filePath("big.quor");
        QCOMPARE(doc.SaveFile(path), 1);
        CQuorviaDoc back;
        QCOMPARE(back.LoadFile(path), 1);
        QCOMPARE(back.rowCount(), rows);
        for (int c = 0; c < CSessionTable::kTextColumns - 1; ++c)
            QVERIFY2(back.textColumn(c) == doc.textColumn(c), qPrintable(QString::number(c)));
        QCOMPARE(back.m_cuaElapsedHours, doc.m_cuaElapsedHours);
        QCOMPARE(back.m_strGroupName, QString("big"));
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(save(back), saved.readAll());
        saved.close();
        // A recurring text read into two rows is still a cell of its own.
        back.m_csaService.set(0, back.m_csaService.at(0) + 'x');
        QCOMPARE(back.m_csaService.at(3), QString("v0"));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        f.close();
        const QByteArray broken = bytes.left(bytes.size() - 100);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(broken);
        f.close();
        CQuorviaDoc fromFile, fromBuffer;
        QCOMPARE(fromFile.LoadFile(path), 0);
        QCOMPARE(load(fromBuffer, broken), 0);
        QVERIFY(!fromFile.m_strError.isEmpty());
        QCOMPARE(fromFile.m_strError, fromBuffer.m_strError);
        QCOMPARE(fromFile.rowCount(), rows);
        QCOMPARE(fromFile.m_csaUsername.at(rows - 2), doc.m_csaUsername.at(rows - 2));
    }

    // Another program cuts the file short while it is read (here as soon as the first piece
    // has been read, wherever the cut falls): the read ends with the error of a file cut
    // short, the rows it announced stay, the first of them filled, and nothing faults.
    void cutShortWhileRead_data() {
        QTest::addColumn<int>("cutAt"); // bytes left; -N: N bytes fewer than the file
        QTest::newRow("to nothing") << 0;
        QTest::newRow("to one piece") << 512 * 1024;
        QTest::newRow("in the rows") << 1500 * 1024;
        QTest::newRow("in the trailer") << -3;
    }
    void cutShortWhileRead() {
        QFETCH(int, cutAt);
        QTemporaryDir dir;
        CQuorviaDoc doc;
        const int rows = 20000; // some 2.6 MB: several pieces
        fill(doc, rows);
        doc.m_strGroupName = "big";
        const QString path = dir.filePath("big.quor");
        QCOMPARE(doc.SaveFile(path), 1);
        const qint64 size = QFileInfo(path).size();
        QVERIFY(size > 2 * 1024 * 1024);
        const qint64 keep = cutAt >= 0 ? cutAt : size + cutAt;

        CQuorviaDoc back;
        qint64 cutAfter = -1;
        const int ok = back.LoadFile(path, [&](qint64 read) {
            if (cutAfter < 0) {
                cutAfter = read;
                QVERIFY(QFile::resize(path, keep));
            }
        });
        QVERIFY(cutAfter > 0 && cutAfter < size); // cut while the file was being read
        QCOMPARE(ok, 0);
        QCOMPARE(back.m_strError, QString("the file ends before its contents do"));
        QCOMPARE(back.m_bLoaded, 0);
        QCOMPARE(back.rowCount(), rows);
        QCOMPARE(back.m_csaUsername.at(0), QString("c0r0"));
        QCOMPARE(back.m_csaOutOctets.at(0), doc.m_csaOutOctets.at(0));
    }

    // `quorvia-cli show` of a file whose bytes stop in the middle of a row (through a pipe,
    // whose writer goes away): the session file error, exit status 6, no crash.
    void showOfFileCutShort() {
        QTemporaryDir dir;
        CQuorviaDoc doc;
        fill(doc, 200);
        const QByteArray bytes = save(doc);
        const QString fifo = dir.filePath("cut.quor");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess cli;
        cli.start(QStringLiteral(QUORVIA_CLI_PATH), {"show", fifo});
        QVERIFY(cli.waitForStarted());
        {
            QFile w(fifo); // opens once the program has opened the pipe to read it
            QVERIFY(w.open(QIODevice::WriteOnly));
            QCOMPARE(w.write(bytes.left(bytes.size() / 2)), bytes.size() / 2);
        }
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 6);
        const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
        QVERIFY2(err.contains("cannot read the session file " + fifo), qPrintable(err));
    }

    void shortColumnsSaveAsEmptyCells() {
        // A unit whose call data was not read leaves columns short; they are saved as empty.
        CQuorviaDoc doc;
        doc.m_csaUsername = {"a", "b"};
        doc.m_csaElapsed = {"00:01:00:00"};
        const QByteArray bytes = save(doc);
        CQuorviaDoc back;
        QCOMPARE(load(back, bytes), 1);
        QCOMPARE(back.m_csaElapsed, QStringList({"00:01:00:00", ""}));
        QCOMPARE(back.m_cuaElapsedHours, QList<quint32>({0, 0}));
    }

    void hostileFiles_data() {
        CQuorviaDoc doc;
        fill(doc, 3);
        doc.m_strGroupName = "group";
        const QByteArray good = save(doc);
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("rowsKept"); // -1: the table is left as it was
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("two bytes") << QByteArray("\x01\x00", 2) << -1;
        QTest::newRow("negative count") << le32(quint32(-5)) + good.mid(4) << -1;
        QTest::newRow("huge count") << le32(0x7FFFFFFF) + good.mid(4) << -1;
        QTest::newRow("count past the file") << le32(4) + good.mid(4) << 4;
        QTest::newRow("huge 32-bit string")
            << le32(1) + QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + QByteArray(30, 'x') << 1;
        QTest::newRow("16-bit string past the end")
            << le32(1) + QByteArray("\xFF\x00\x10", 3) + QByteArray(30, 'x') << 1;
        QTest::newRow("cut in the second row") << good.left(good.size() / 2) << 3;
        QTest::newRow("cut in the trailer") << good.left(good.size() - 3) << 3;
    }
    void hostileFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, rowsKept);
        CQuorviaDoc doc;
        doc.m_csaUsername = {"before"};
        QCOMPARE(load(doc, bytes), 0);
        QVERIFY(!doc.m_strError.isEmpty());
        QCOMPARE(doc.m_bLoaded, 0);
        if (rowsKept < 0) {
            QCOMPARE(doc.m_csaUsername, QStringList({"before"}));
        } else {
            // What was read stays: the rows are there, the first one filled.
            QCOMPARE(doc.rowCount(), rowsKept);
        }
        if (QByteArray(QTest::currentDataTag()) == "cut in the second row")
            QCOMPARE(doc.m_csaUsername.at(0), QString("c0r0"));
    }

    void unitMoves() {
        CSessionTable unit;
        unit.m_csaUsername = {"u1", "u2"};
        unit.m_csaIpAddress = {"1.1.1.1"};
        unit.fillUnsetCells();
        for (int c = 0; c < CSessionTable::kTextColumns; ++c)
            QCOMPARE(unit.textColumn(c).size(), 2);
        QCOMPARE(unit.m_csaIpAddress, QStringList({"1.1.1.1", ""}));
        QCOMPARE(unit.m_cuaElapsedHours, QList<quint32>({0, 0}));

        CSessionTable doc;
        doc.m_csaUsername = {"old"};
        doc.m_csaModem = {"m"};
        CSessionTable only;
        only.m_csaUsername = {"x"};
        doc.takeUnit(only, false); // an empty source column leaves its column untouched
        QCOMPARE(doc.m_csaUsername, QStringList({"x"}));
        QCOMPARE(doc.m_csaModem, QStringList({"m"}));
        doc.takeUnit(unit, true);
        QCOMPARE(doc.m_csaUsername, QStringList({"x", "u1", "u2"}));
        QCOMPARE(doc.m_csaModem, QStringList({"m", "", ""}));
        doc.clearAll();
        QCOMPARE(doc.rowCount(), 0);
        QVERIFY(doc.m_csaModem.isEmpty());
    }

private:
    std::unique_ptr<CTestSettings> m_settings;
};

QTEST_GUILESS_MAIN(TestSessionFile)
#include "tst_sessionfile.moc"
