// The packed text column of the session table, held against a plain list of texts doing the
// same: every cell, every look-up and the packed form must agree after each change.
#include "app/TextConvert.h"
#include "document/SessionTable.h"
#include "document/TextColumn.h"

#include <QtTest>

namespace {

// Forty cells across three index blocks: empty ones, short ones, one past the one-byte length,
// one of 70,000 bytes, one with text above U+00FF and one with every kind of Latin-1 byte.
QStringList startCells() {
    QStringList cells;
    for (int i = 0; i < 40; ++i)
        cells << (i % 7 == 3 ? QString() : QStringLiteral("cell%1").arg(i));
    cells[5] = QString(300, QChar('x'));
    cells[17] = QString(70000, QChar('y'));
    cells[20] = QStringLiteral("Z\u00FCrich \u2013 Nord"); // the dash is above U+00FF
    cells[33] = QString::fromLatin1("\x01\x7F\x80\x9F\xA0\xFF t\xE9l\xE9", 12);
    return cells;
}

// Everything the column says agrees with the list.
void agree(const CTextColumn& col, const QStringList& list) {
    QCOMPARE(col.size(), list.size());
    QCOMPARE(col.isEmpty(), list.isEmpty());
    QVERIFY(col == list);
    QCOMPARE(col.toStringList(), list);
    qsizetype n = 0;
    for (const QString& cell : col)
        QCOMPARE(cell, list.at(n++));
    QCOMPARE(n, list.size());
    // Look-ups scan the column: a long one is asked for a spread of its cells.
    const qsizetype step = list.size() > 100 ? 97 : 1;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QCOMPARE(col.at(i), list.at(i));
        if (i % step == 0) {
            QCOMPARE(col.indexOf(list.at(i)), list.indexOf(list.at(i)));
            QCOMPARE(col.count(list.at(i)), list.count(list.at(i)));
        }
        QByteArrayView bytes;
        if (col.latin1At(i, &bytes))
            QCOMPARE(QString::fromLatin1(bytes), list.at(i));
    }
    QCOMPARE(col.value(list.size()), QString());
    QCOMPARE(col.value(-1, "none"), QString("none"));
    QVERIFY(!col.contains("not a cell"));
    // The column made afresh from the list is the same column.
    QVERIFY(col == CTextColumn(list));
}

// A row record's cells in table-record order, hours last.
QStringList fields(const CSessionRow& r) {
    return {r.username, r.elapsed,   r.idle,      r.xmit,
            r.recv,     r.inOctets,  r.outOctets, r.mtu,
            r.modem,    r.ipAddress, r.hostName,  r.session,
            r.service,  r.alias,     r.callRef,   QString::number(r.elapsedHours)};
}

} // namespace

class TestTextColumn : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each change made to a copy of the column and to the list; the original column, which
    // shared its data with the copy, must not see it.
    void changes_data() {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        const QString wide = QStringLiteral("\u4E2D\u6587");
        QTest::newRow("set, same length") << "set" << 1 << "CELL1";
        QTest::newRow("set, longer") << "set" << 2 << "a longer text than before";
        QTest::newRow("set, shorter") << "set" << 5 << "x";
        QTest::newRow("set, to empty") << "set" << 8 << "";
        QTest::newRow("set, an empty cell") << "set" << 3 << "filled";
        QTest::newRow("set, first of a block") << "set" << 16 << "sixteen";
        QTest::newRow("set, the long cell") << "set" << 17 << "short now";
        QTest::newRow("set, wide text") << "set" << 9 << wide;
        QTest::newRow("set, wide cell to Latin-1") << "set" << 20 << "Zurich";
        QTest::newRow("set, last") << "set" << 39 << "the end";
        QTest::newRow("set, 300 bytes") << "set" << 12 << QString(300, QChar('q'));
        QTest::newRow("removeAt, first") << "removeAt" << 0 << "";
        QTest::newRow("removeAt, first of a block") << "removeAt" << 16 << "";
        QTest::newRow("removeAt, the long cell") << "removeAt" << 17 << "";
        QTest::newRow("removeAt, the wide cell") << "removeAt" << 20 << "";
        QTest::newRow("removeAt, last") << "removeAt" << 39 << "";
        QTest::newRow("resize, shorter") << "resize" << 18 << "";
        QTest::newRow("resize, to a block's end") << "resize" << 32 << "";
        QTest::newRow("resize, longer") << "resize" << 70 << "";
        QTest::newRow("resize, to nothing") << "resize" << 0 << "";
        QTest::newRow("append") << "append" << 0 << "appended";
        QTest::newRow("append, wide") << "append" << 0 << wide;
    }
    void changes() {
        QFETCH(QString, op);
        QFETCH(int, index);
        QFETCH(QString, text);
        QStringList list = startCells();
        const CTextColumn original(list);
        agree(original, list);
        CTextColumn col = original;
        // A cell rewritten earlier waits in the side table: later changes must carry it.
        col.set(25, "waiting");
        list[25] = "waiting";
        if (op == "set") {
            col.set(index, text);
            list[index] = text;
        } else if (op == "removeAt") {
            col.removeAt(index);
            list.removeAt(index);
        } else if (op == "resize") {
            col.resize(index);
            list.resize(index);
        } else {
            col << text;
            list << text;
        }
        agree(col, list);
        agree(original, startCells());
        col.squeeze();
        QCOMPARE(col.pendingCells(), 0);
        agree(col, list);
    }

    // Many cells rewritten in the middle with texts of other lengths, as the list does when it
    // puts "N/A" in empty cells: the side table is packed away as it grows, and every cell
    // stays in place.
    void manyRewrites() {
        QStringList list;
        for (int i = 0; i < 5000; ++i)
            list << (i % 3 ? QStringLiteral("row%1").arg(i) : QString());
        CTextColumn col(list);
        for (int i = 0; i < 4999; i += 3) {
            col.set(i, QStringLiteral("N/A"));
            list[i] = QStringLiteral("N/A");
            QVERIFY(col.pendingCells() <= 64 + col.size() / 8);
        }
        agree(col, list);
    }

    // Columns appended to each other, whole or cell by cell, keep every cell as it was held.
    void appendColumns() {
        const QStringList a = startCells(), b = {"u1", QStringLiteral("\u2013"), ""};
        CTextColumn col(a);
        col.set(2, "rewritten");
        QStringList expected = a;
        expected[2] = "rewritten";
        CTextColumn empty;
        empty += col;
        agree(empty, expected);
        col += CTextColumn(b);
        agree(col, expected + b);
        // A column appended to itself, as a list can be.
        CTextColumn twice(b);
        twice += twice;
        twice.appendFrom(twice, 1);
        agree(twice, b + b + QStringList{b.at(1)});
        CTextColumn picked;
        for (int i : {2, 17, 20, 41})
            picked.appendFrom(col, i);
        agree(picked, {"rewritten", a.at(17), a.at(20), b.at(1)});
    }

    // A row read in place gives each cell from its own column: every cell of two rows differs,
    // so a cell read from a neighbouring column shows. Cells past a short column read empty.
    void rowView() {
        CSessionTable table;
        CSessionRow rows[2];
        for (int i = 0; i < 2; ++i) {
            QString* cells[] = {&rows[i].username,  &rows[i].elapsed,  &rows[i].idle,
                                &rows[i].xmit,      &rows[i].recv,     &rows[i].inOctets,
                                &rows[i].outOctets, &rows[i].mtu,      &rows[i].modem,
                                &rows[i].ipAddress, &rows[i].hostName, &rows[i].session,
                                &rows[i].service,   &rows[i].alias,    &rows[i].callRef};
            for (int c = 0; c < 15; ++c)
                *cells[c] = QStringLiteral("r%1c%2").arg(i).arg(c);
            rows[i].elapsedHours = quint32(7 + i);
            table.appendRow(rows[i]);
        }
        table.m_csaHostName.set(1, QStringLiteral("Z\u00FCrich \u2013 Nord")); // held wide
        rows[1].hostName = QStringLiteral("Z\u00FCrich \u2013 Nord");
        for (int i = 0; i < 2; ++i) {
            const CSessionRowView r = table.row(i);
            QCOMPARE(r.index(), i);
            QCOMPARE(fields(r.toRow()), fields(rows[i]));
            QCOMPARE(r.modem(), rows[i].modem);
            QCOMPARE(r.elapsedHours(), rows[i].elapsedHours);
        }
        // A collector that left the call references and the hours short.
        table.m_csaUsername.append(QStringLiteral("third"));
        table.m_csaCallRef.removeLast();
        table.m_cuaElapsedHours.removeLast();
        QCOMPARE(table.row(1).callRef(), QString());
        QCOMPARE(table.row(1).elapsedHours(), 0u);
        QCOMPARE(table.row(2).username(), QStringLiteral("third"));
        QCOMPARE(table.row(2).modem(), QString());
    }

    // The bytes a column hands out for the raw output read as VisibleText does.
    void visibleBytes() {
        QByteArray every;
        for (int b = 0; b < 256; ++b)
            every.append(char(b));
        for (const QByteArray& latin1 : {every, QByteArray("plain"), QByteArray()}) {
            QByteArray out = "kept:";
            AppendVisibleUtf8(out, latin1);
            QCOMPARE(out, "kept:" + VisibleText(QString::fromLatin1(latin1)).toUtf8());
        }
    }
};

QTEST_GUILESS_MAIN(TestTextColumn)
#include "tst_textcolumn.moc"
