#include "Testbed.h"
#include "app/SettingsStore.h"
#include "print/FontFaces.h"
#include "print/PrintLayout.h"
#include "print/PrintSettings.h"
#include "view/SessionList.h"

#include <QtTest>

#include <numeric>

namespace {

// Every character is the same width; header characters are wider than body ones, so a test
// can tell which font a width was measured in.
class CFixedMeasurer : public CTextMeasurer {
public:
    int headerChar = 12, bodyChar = 10, headerLine = 30, bodyLine = 20;
    int textWidth(PrintFontRole role, const QString& text) const override {
        return int(text.size()) * (role == PrintFontRole::Header ? headerChar : bodyChar);
    }
    int lineHeight(PrintFontRole role) const override {
        return role == PrintFontRole::Header ? headerLine : bodyLine;
    }
};

// A4 at 600 dots per inch, as a printer reports it.
const CPrintDevice kA4at600{4961, 7016, 210, 297};

// A device of round numbers: 10 pixels per tenth of a millimetre on both axes.
CPrintDevice roundDevice(int widthPx, int heightPx) {
    return {widthPx, heightPx, widthPx / 100, heightPx / 100};
}

// Geometry that keeps the arithmetic of a test visible: no margins, spacing or grid, and
// padding of one tenth of a millimetre.
CPrintOptions plainOptions() {
    CPrintOptions o;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 0;
    o.spacingX = o.spacingY = 0;
    o.paddingX = o.paddingY = 1;
    o.lineWidth = 0;
    return o;
}

CPrintTable table(const QStringList& titles, const QList<QStringList>& rows) {
    CPrintTable t;
    t.titles = titles;
    t.rows = rows;
    return t;
}

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultSettingsInPixelsAt600Dpi() {
        CTestSettings settings;
        const CPrintSettings stored = CPrintSettings::load();
        const CPrintSettings defaults{QStringLiteral("Arial"), QStringLiteral("Times New Roman"),
                                      QStringLiteral("Arial")};
        QCOMPARE(stored, defaults);
        const CPrintOptions o = CPrintOptions::fromSettings(stored);
        QCOMPARE(o.headerFont.pointSize, 8);
        QCOMPARE(o.bodyFont.pointSize, 6);
        QVERIFY(!o.headerFont.bold);
        CFixedMeasurer m;
        const CPrintLayout l = CPrintLayout::Compute(table({"Username"}, {}), kA4at600, o, m);
        // 20 mm margins, 1 mm padding, 0.1 mm spacing, 0.5 mm lines: 600 dpi is 23.6 pixels
        // to the millimetre, truncated per axis.
        QCOMPARE(l.printable.left, 472);
        QCOMPARE(l.printable.top, 472);
        QCOMPARE(l.printable.right, 4961 - 472);
        QCOMPARE(l.printable.bottom, 7016 - 472);
        QCOMPARE(l.paddingX, 23);
        QCOMPARE(l.paddingY, 23);
        QCOMPARE(l.spacingX, 2);
        QCOMPARE(l.spacingY, 2);
        QCOMPARE(l.lineWidth, 11);
        // The header row: one line of the header font plus padding and spacing twice.
        QCOMPARE(l.headerHeight, 30 + 2 * (23 + 2));
        QCOMPARE(l.widths.front(), 8 * 12 + 2 * (23 + 2));
    }

    void settingsKeptAcrossLoads() {
        CTestSettings settings;
        CPrintSettings s = CPrintSettings::load();
        s.headerFont = QStringLiteral("DejaVu Serif");
        s.bodySize = 11;
        s.left = 1;
        s.bottom = 1000;
        s.lineWidth = 0;
        s.ySpacing = 7;
        s.save();
        QCOMPARE(CPrintSettings::load(), s);
        QCOMPARE(GetProfileInt("Printer", "Left", 200), 1);
        QCOMPARE(GetProfileString("Printer", "HeaderFont"), QStringLiteral("DejaVu Serif"));
    }

    void lineWidthIsTheSmallerAxis() {
        // 10 px per 0.1 mm across, 5 down: the line is as thin as the thinner axis.
        const CPrintDevice d{2000, 1000, 20, 20};
        CPrintOptions o = plainOptions();
        o.lineWidth = 3;
        CFixedMeasurer m;
        QCOMPARE(CPrintLayout::Compute(table({"A"}, {}), d, o, m).lineWidth, 15);
        o.lineWidth = 0;
        QCOMPARE(CPrintLayout::Compute(table({"A"}, {}), d, o, m).lineWidth, 0);
    }

    void greyOfAColour_data() {
        QTest::addColumn<int>("red");
        QTest::addColumn<int>("green");
        QTest::addColumn<int>("blue");
        QTest::addColumn<int>("grey");
        QTest::newRow("dark blue header") << 0 << 0 << 127 << 13;
        QTest::newRow("white") << 255 << 255 << 255 << 255;
        QTest::newRow("black") << 0 << 0 << 0 << 0;
        QTest::newRow("pure red") << 255 << 0 << 0 << 76;
        QTest::newRow("pure green") << 0 << 255 << 0 << 150;
    }
    void greyOfAColour() {
        QFETCH(int, red);
        QFETCH(int, green);
        QFETCH(int, blue);
        QFETCH(int, grey);
        QCOMPARE((CPrintColour{red, green, blue}.grey()), (CPrintColour{grey, grey, grey}));
        QCOMPARE(CPrintOptions().headerBackground.grey(), (CPrintColour{13, 13, 13}));
    }

    void breakLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width"); // in characters of 10 pixels
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "alice" << 5 << QStringList{"alice"};
        QTest::newRow("at the last blank") << "ab cd efgh" << 6 << QStringList{"ab cd", "efgh"};
        QTest::newRow("blank that overflows") << "abcde fg" << 5 << QStringList{"abcde", "fg"};
        QTest::newRow("word longer than the cell")
            << "abcdefghij" << 4 << QStringList{"abcd", "efgh", "ij"};
        QTest::newRow("word after the blank moves down whole, then breaks")
            << "a bcdefgh" << 4 << QStringList{"a", "bcde", "fgh"};
        QTest::newRow("newline") << "ab\ncd" << 10 << QStringList{"ab", "cd"};
        QTest::newRow("CR LF") << "ab\r\ncd" << 10 << QStringList{"ab", "cd"};
        QTest::newRow("empty") << "" << 3 << QStringList{""};
        QTest::newRow("one character, no room") << "xy" << 0 << QStringList{"x", "y"};
    }
    void breakLines() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QStringList, lines);
        CFixedMeasurer m;
        QCOMPARE(BreakLines(text, width * 10, PrintFontRole::Body, m), lines);
    }

    void columnWidthsFromHeaderWordsAndCells() {
        CFixedMeasurer m;
        const CPrintOptions o = plainOptions(); // 10 px padding each side
        const CPrintLayout l = CPrintLayout::Compute(
            table({"Packets In", "Username", "MTU"}, {{"1", "bob", "1500"}, {"22", "", "576"}}),
            roundDevice(10000, 10000), o, m);
        // "Packets" is the widest header word; the cells are narrower; an empty cell counts as
        // one blank. The whole title does not widen the column: it wraps.
        QCOMPARE(l.minWidths, (std::vector<int>{7 * 12 + 20, 8 * 12 + 20, 3 * 12 + 20}));
        QCOMPARE(l.widths, (std::vector<int>{7 * 12 + 20, 8 * 12 + 20, 4 * 10 + 20}));
        QCOMPARE(l.headerLines(0), (QStringList{"Packets", "In"}));
        QCOMPARE(l.headerHeight, 2 * 30 + 20);
        QCOMPARE(l.cellLines(1, 1), QStringList{" "});
        QCOMPARE(l.rowHeights, (std::vector<int>{20 + 20, 20 + 20}));
    }

    void wideListShrunkToItsHeaderWords() {
        // Long cells make the table far wider than the page; the columns narrow in
        // proportion but none below its widest header word while that fits.
        CFixedMeasurer m;
        const CPrintOptions o = plainOptions();
        const QString longCell(80, 'x');
        const CPrintLayout l = CPrintLayout::Compute(
            table({"Username", "Idle", "Service"}, {{longCell, longCell, "PPP"}}),
            roundDevice(1000, 2000), o, m);
        QVERIFY(l.totalWidth() <= l.printable.width());
        for (int c = 0; c < l.columnCount(); ++c)
            QVERIFY2(l.widths[size_t(c)] >= l.minWidths[size_t(c)], qPrintable(QString::number(c)));
        // The long cells now wrap onto several lines.
        QVERIFY(l.cellLines(0, 0).size() > 1);
        QCOMPARE(l.rowHeights.front(),
                 int(std::max(l.cellLines(0, 0).size(), l.cellLines(0, 1).size())) * 20 + 20);
    }

    void headerWordsWiderThanThePageAreScaledAnyway() {
        CFixedMeasurer m;
        const CPrintOptions o = plainOptions();
        const CPrintLayout l =
            CPrintLayout::Compute(table({"Username", "Elapsed", "Recv"}, {{"a", "b", "c"}}),
                                  roundDevice(200, 2000), o, m);
        // The header words alone need 116 + 104 + 68 pixels on a 200 pixel page: the last
        // scaling ignores them, in proportion.
        QCOMPARE(l.printable.width(), 200);
        QCOMPARE(l.widths, (std::vector<int>{116 * 200 / 288, 104 * 200 / 288, 68 * 200 / 288}));
        QVERIFY(l.totalWidth() <= 200);
        QVERIFY(l.widths[0] < l.minWidths[0]);
    }

    void emptyListIsOnePageWithTheHeader() {
        CFixedMeasurer m;
        const CPrintLayout l =
            CPrintLayout::Compute(table({"Username", "Elapsed"}, {}), kA4at600, CPrintOptions(), m);
        QCOMPARE(l.pageCount(), 1);
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 0}));
        QVERIFY(l.pageHasHeader(0));
        QVERIFY(l.headerHeight > 0);
    }

    void rowsPaginatedWithTheHeaderRepeated() {
        // Rows of 40 pixels under a 50 pixel header on a 200 pixel page: the first page
        // holds three rows (50 + 120), every later page also three under its header.
        CFixedMeasurer m;
        m.headerLine = 30;
        const CPrintOptions o = plainOptions();
        QList<QStringList> rows;
        for (int r = 0; r < 8; ++r)
            rows << QStringList{QStringLiteral("u%1").arg(r)};
        CPrintLayout l = CPrintLayout::Compute(table({"User"}, rows), roundDevice(1000, 200), o, m);
        QCOMPARE(l.headerHeight, 50);
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 3, 6, 8}));
        QCOMPARE(l.pageCount(), 3);
        QVERIFY(l.pageHasHeader(2));

        // Without the repeated header the later pages take one row more.
        CPrintOptions once = o;
        once.headerEveryPage = false;
        l = CPrintLayout::Compute(table({"User"}, rows), roundDevice(1000, 200), once, m);
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 3, 8}));
        QVERIFY(!l.pageHasHeader(1));
    }

    void tallRowMovesToTheNextPage() {
        CFixedMeasurer m;
        const CPrintOptions o = plainOptions();
        // The second row wraps to nine lines (200 pixels): after the header (50) and the
        // first row (60) it no longer fits on a 300 pixel page, but on the next one, below
        // the repeated header, it does, with the last row after it.
        const CPrintLayout l = CPrintLayout::Compute(
            table({"User"}, {{"ab\ncd"}, {"1\n2\n3\n4\n5\n6\n7\n8\n9"}, {"ab"}}),
            roundDevice(1000, 300), o, m);
        QCOMPARE(l.rowHeights, (std::vector<int>{60, 200, 40}));
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 1, 3}));
        QVERIFY(l.pageHasHeader(1));
    }

    void rowTallerThanAPageLeavesNoEmptyPage() {
        CFixedMeasurer m;
        const CPrintLayout l =
            CPrintLayout::Compute(table({"User"}, {{"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"}, {"x"}}),
                                  roundDevice(1000, 200), plainOptions(), m);
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 1, 2}));
    }

    void reservedBandsShortenThePage() {
        CFixedMeasurer m;
        QList<QStringList> rows;
        for (int r = 0; r < 8; ++r)
            rows << QStringList{QStringLiteral("u%1").arg(r)};
        const CPrintLayout l = CPrintLayout::Compute(table({"User"}, rows), roundDevice(1000, 300),
                                                     plainOptions(), m, 50, 50);
        QCOMPARE(l.tableArea.top, 50);
        QCOMPARE(l.tableArea.height(), 200);
        QCOMPARE(l.pageStarts, (std::vector<int>{0, 3, 6, 8}));
    }

    void tableFromTheSessionList() {
        CSessionList list;
        list.headers = QStringList{"Username", "Elapsed", "Alias"};
        list.rows << CListRow{{"alice", "00:01:02"}, IconOrdinary};
        const CPrintTable t = CPrintTable::fromList(list);
        QCOMPARE(t.titles, list.headers);
        QCOMPARE(t.rows.front(), (QStringList{"alice", "00:01:02", ""}));
        QCOMPARE(t.align(0), PrintAlign::Left);
        QCOMPARE(t.align(2), PrintAlign::Center);
    }

    void fontFaces_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("used");
        const QStringList debian = {"Cantarell", "DejaVu Sans", "DejaVu Serif", "Lato"};
        QTest::newRow("installed") << "Lato" << debian << "Lato";
        QTest::newRow("installed, other case") << "lato" << debian << "Lato";
        QTest::newRow("Arial stands in") << "Arial" << debian << "DejaVu Sans";
        QTest::newRow("Times stands in") << "Times New Roman" << debian << "DejaVu Serif";
        QTest::newRow("Arial installed")
            << "Arial" << QStringList{"Arial", "DejaVu Sans"} << "Arial";
        QTest::newRow("missing: first of the list") << "Verdana" << debian << "Cantarell";
        QTest::newRow("no stand-in: first of the list") << "Courier New" << debian << "Cantarell";
        QTest::newRow("no list") << "Arial" << QStringList{} << "Arial";
    }
    void fontFaces() {
        QFETCH(QString, face);
        QFETCH(QStringList, installed);
        QFETCH(QString, used);
        QCOMPARE(ResolveFontFace(face, installed), used);
    }
};

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
