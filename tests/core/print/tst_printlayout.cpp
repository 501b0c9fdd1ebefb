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

// Widths that grow with the font: two pixels a point for every character, as a printer's
// fonts would.
class CPointMeasurer : public CTextMeasurer {
public:
    int headerPoints = 0, bodyPoints = 0;
    int textWidth(PrintFontRole role, const QString& text) const override {
        return int(text.size()) * 2 * (role == PrintFontRole::Header ? headerPoints : bodyPoints);
    }
    int lineHeight(PrintFontRole role) const override {
        return 3 * (role == PrintFontRole::Header ? headerPoints : bodyPoints);
    }
};

std::unique_ptr<CTextMeasurer> pointMeasurer(const CPrintOptions& o) {
    auto m = std::make_unique<CPointMeasurer>();
    m->headerPoints = o.effectiveHeaderFont().pointSize;
    m->bodyPoints = o.effectiveBodyFont().pointSize;
    return m;
}

// One row of a group's list as the units give it: thirteen columns.
const QStringList kGroupTitles = {"Username",   "Elapsed",     "Idle", "Xmit",  "Recv",
                                  "Packets In", "Packets Out", "MTU",  "Modem", "IP Address",
                                  "Session #",  "Service",     "Alias"};
const QList<QStringList> kGroupRows = {
    {"Alice", "00:23:59:59", "00:00:00:12", "28800", "26400", "481233", "2291847", "1500", "S0",
     "010.030.000.011", "1024001", "Network/PPP", "portmaster"},
    {"dsl-gw", "10:00:00:00", "N/A", "33600", "31200", "7712345", "190283746", "1524",
     "[1:8] + [3:1]", "010.020.001.012", "1006", "PPP", "ascend"},
    {"grace", "00:00:45:00", "0:02:30", "24000", "21600", "33912", "120044", "1500",
     "IF-2:LNK-2:DSP-10", "010.050.000.024", "104", "None", "patton"},
    {"termuser", "00:00:00:00", "N/A", "21600", "24000", "N/A", "N/A", "N/A", "[1:7] + [2:20]",
     "000.000.000.000", "1005", "Terminal Server", "ascend"}};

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
        QTest::newRow("blanks at the end dropped at the break")
            << "abc   " << 3 << QStringList{"abc"};
        // Numbers, times and addresses move to the next line whole.
        QTest::newRow("time after a word")
            << "up 00:23:59:59" << 12 << QStringList{"up", "00:23:59:59"};
        QTest::newRow("IP address after a number")
            << "2880 010.030.000.011" << 16 << QStringList{"2880", "010.030.000.011"};
        QTest::newRow("ports of a combined login")
            << "[1:23] + [0:0:12]" << 10 << QStringList{"[1:23] +", "[0:0:12]"};
        QTest::newRow("hex address") << "00:a0:c9:14 up" << 12 << QStringList{"00:a0:c9:14", "up"};
        // A port name breaks after its colons, never inside a name and its number.
        QTest::newRow("port name, two lines")
            << "IF-2:LNK-1:DSP-3" << 11 << QStringList{"IF-2:LNK-1:", "DSP-3"};
        QTest::newRow("port name, three lines")
            << "IF-2:LNK-1:DSP-10" << 6 << QStringList{"IF-2:", "LNK-1:", "DSP-10"};
        QTest::newRow("service after its slash")
            << "Network/PPP" << 8 << QStringList{"Network/", "PPP"};
        QTest::newRow("N/A is one word") << "N/A N/A" << 4 << QStringList{"N/A", "N/A"};
        QTest::newRow("slot and channel stay whole")
            << "Serial0/0:15 x" << 12 << QStringList{"Serial0/0:15", "x"};
        QTest::newRow("words at their blanks")
            << "Terminal Server" << 10 << QStringList{"Terminal", "Server"};
        // Only a value wider than the whole cell breaks, between characters.
        QTest::newRow("number wider than the cell") << "2880000" << 4 << QStringList{"2880", "000"};
    }

    void pieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QList<bool>>("values");
        QTest::newRow("IP address")
            << "010.030.000.011" << QStringList{"010.030.000.011"} << QList<bool>{true};
        QTest::newRow("time") << "12:05:03:02" << QStringList{"12:05:03:02"} << QList<bool>{true};
        QTest::newRow("session number") << "12.6" << QStringList{"12.6"} << QList<bool>{true};
        QTest::newRow("ports of a combined login")
            << "[1:8] + [3:1]" << QStringList{"[1:8]", "+", "[3:1]"}
            << QList<bool>{true, false, true};
        QTest::newRow("port name") << "IF-2:LNK-1:DSP-3" << QStringList{"IF-2:", "LNK-1:", "DSP-3"}
                                   << QList<bool>{false, false, false};
        QTest::newRow("user name") << "Kim.Lee" << QStringList{"Kim.Lee"} << QList<bool>{false};
        QTest::newRow("N/A") << "N/A" << QStringList{"N/A"} << QList<bool>{false};
        QTest::newRow("lines and blanks")
            << "  a  b\r\nc " << QStringList{"a", "b", "c"} << QList<bool>{false, false, false};
        QTest::newRow("empty") << "" << QStringList{} << QList<bool>{};
    }
    void pieces() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QFETCH(QList<bool>, values);
        QCOMPARE(TextPieces(text), pieces);
        QList<bool> kinds;
        for (const QString& piece : pieces)
            kinds << IsValuePiece(piece);
        QCOMPARE(kinds, values);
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
        // "Packets" is the widest header word; the cells are narrower; "1500" is wider than
        // "MTU"; an empty cell counts as one blank. The whole title does not widen the column: it
        // wraps.
        QCOMPARE(l.minWidths, (std::vector<int>{7 * 12 + 20, 8 * 12 + 20, 4 * 10 + 20}));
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
        QString longCell = QStringLiteral("xxxxx ").repeated(13) + "xxx";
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

    // What stays whole when a list is set on pages of different widths: "pieces" (no
    // number, time, address or word broken), "values" (only texts broken, between
    // characters), "none" (the page cannot hold even the values). Page width -1: exactly
    // the widest pieces of every column side by side.
    void cellsKeptWhole_data() {
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<QString>("whole");
        QTest::addColumn<bool>("oneLine");
        QTest::newRow("group list, wide page")
            << kGroupTitles << kGroupRows << 3000 << "pieces" << true;
        QTest::newRow("group list, at its narrowest")
            << kGroupTitles << kGroupRows << -1 << "pieces" << false;
        QTest::newRow("long IP address beside a text")
            << QStringList{"Username", "IP Address"}
            << QList<QStringList>{{"Terminal Server user", "010.030.000.011"}} << 350 << "pieces"
            << false;
        QTest::newRow("times") << QStringList{"Elapsed", "Idle"}
                               << QList<QStringList>{{"00:23:59:59", "00:00:00:12"},
                                                     {"12:05:03:02", "0:02:30"}}
                               << 260 << "pieces" << true;
        QTest::newRow("numbers under short titles")
            << QStringList{"Xmit", "Recv", "Out"}
            << QList<QStringList>{{"28800", "26400", "190283746"}} << 270 << "pieces" << true;
        QTest::newRow("port names")
            << QStringList{"Modem", "IP"}
            << QList<QStringList>{{"IF-2:LNK-1:DSP-3", "1.2.3.4"}, {"[1:23] + [0:0:12]", "5.6.7.8"}}
            << 200 << "pieces" << false;
        QTest::newRow("texts at their blanks")
            << QStringList{"Service", "Username"}
            << QList<QStringList>{{"Terminal Server", "pat kelly"}, {"Multilink PPP", "bob"}} << 230
            << "pieces" << false;
        QTest::newRow("narrow page: values first")
            << QStringList{"Username", "IP Address"}
            << QList<QStringList>{{"averyveryverylongname", "010.030.000.011"}} << 300 << "values"
            << false;
        QTest::newRow("page narrower than the values")
            << QStringList{"Username", "IP Address"}
            << QList<QStringList>{{"averyveryverylongname", "010.030.000.011"}} << 120 << "none"
            << false;
    }
    void cellsKeptWhole() {
        QFETCH(QStringList, titles);
        QFETCH(QList<QStringList>, rows);
        QFETCH(int, pageWidth);
        QFETCH(QString, whole);
        QFETCH(bool, oneLine);
        CFixedMeasurer m;
        const CPrintOptions o = plainOptions(); // 20 pixels around every text
        const CPrintTable t = table(titles, rows);
        if (pageWidth < 0) {
            const CPrintLayout wide = CPrintLayout::Compute(t, roundDevice(10000, 10000), o, m);
            pageWidth = std::accumulate(wide.minWidths.begin(), wide.minWidths.end(), 0);
        }
        // The page as a right margin: ten pixels to the tenth of a millimetre.
        CPrintOptions narrowed = o;
        narrowed.marginRight = (10000 - pageWidth) / 10;
        const CPrintLayout l = CPrintLayout::Compute(t, roundDevice(10000, 10000), narrowed, m);
        QVERIFY(l.printable.width() - pageWidth < 10);
        QVERIFY(l.totalWidth() <= l.printable.width());
        bool everyCellOneLine = true;
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < titles.size(); ++c) {
                const QString text = rows.at(r).at(c);
                const QStringList lines = l.cellLines(r, c);
                everyCellOneLine = everyCellOneLine && lines.size() == 1;
                // Whatever the page, nothing is lost: only blanks go at a break.
                QCOMPARE(lines.join(QString()).remove(' '), QString(text).remove(' '));
                for (const QString& piece : TextPieces(text)) {
                    if (whole == "none" || (whole == "values" && !IsValuePiece(piece)))
                        continue;
                    const bool found =
                        std::any_of(lines.begin(), lines.end(),
                                    [&](const QString& line) { return line.contains(piece); });
                    QVERIFY2(found, qPrintable(piece + " broken: " + lines.join('|')));
                }
            }
        }
        QCOMPARE(everyCellOneLine, oneLine);
        if (whole == "pieces") {
            for (int c = 0; c < titles.size(); ++c) {
                for (const QString& word : TextPieces(titles.at(c)))
                    QVERIFY2(std::any_of(l.headerLines(c).begin(), l.headerLines(c).end(),
                                         [&](const QString& line) { return line.contains(word); }),
                             qPrintable(word));
            }
        }
    }

    // Which page and fonts a table gets: two columns of ten-digit numbers (the second one
    // replaced by cellB), each needing 20 pixels a point and 20 of padding.
    void fitToPage_data() {
        QTest::addColumn<QString>("cellB");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("body");
        QTest::addColumn<int>("header");
        QTest::addColumn<bool>("mayTurn");
        QTest::addColumn<bool>("oneLine");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<int>("bodyUsed");
        QTest::addColumn<int>("headerUsed");
        QTest::addColumn<bool>("reached");
        const QString number = "0123456789";
        // 2 x (20 x 10 + 20) = 440 pixels at 10 points.
        QTest::newRow("fits upright")
            << number << 500 << 700 << 10 << 12 << true << true << false << 10 << 12 << true;
        QTest::newRow("fits turned")
            << number << 400 << 700 << 10 << 12 << true << true << true << 10 << 12 << true;
        QTest::newRow("turned, a point smaller")
            << number << 300 << 400 << 10 << 12 << true << true << true << 9 << 11 << true;
        QTest::newRow("turned, body at 6 points")
            << number << 200 << 300 << 10 << 12 << true << true << true << 6 << 8 << true;
        QTest::newRow("never fits: smallest fonts, turned")
            << number << 100 << 200 << 10 << 12 << true << true << true << 6 << 6 << false;
        QTest::newRow("fonts chosen below 6 points stay")
            << number << 100 << 150 << 4 << 5 << true << true << true << 4 << 5 << false;
        QTest::newRow("page already sideways: smaller fonts")
            << number << 400 << 300 << 10 << 12 << true << true << false << 9 << 11 << true;
        QTest::newRow("may not turn: smaller fonts")
            << number << 400 << 700 << 10 << 12 << false << true << false << 9 << 11 << true;
        // A text of short words: on one line it needs 28 pixels a point, whole words 4.
        const QString words = "aa bb cc dd ee";
        QTest::newRow("whole pieces: the text wraps")
            << words << 300 << 400 << 10 << 12 << false << false << false << 10 << 12 << true;
        QTest::newRow("one line: turned, then smaller")
            << words << 300 << 400 << 10 << 12 << true << true << true << 7 << 9 << true;
    }
    void fitToPage() {
        QFETCH(QString, cellB);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, body);
        QFETCH(int, header);
        QFETCH(bool, mayTurn);
        QFETCH(bool, oneLine);
        CPrintOptions o = plainOptions();
        o.headerFont = {QStringLiteral("Face"), header};
        o.bodyFont = {QStringLiteral("Face"), body};
        const CPrintTable t = table({"A", "B"}, {{"0123456789", cellB}});
        const CPrintDevice device = roundDevice(width, height);
        const CPrintFit fit =
            FitToPage(t, device, o, pointMeasurer, mayTurn,
                      oneLine ? PrintFitGoal::OneLine : PrintFitGoal::WholePieces);
        QTEST(fit.turned, "turned");
        QTEST(fit.options.bodyFont.pointSize, "bodyUsed");
        QTEST(fit.options.headerFont.pointSize, "headerUsed");
        QTEST(fit.reached, "reached");
        QCOMPARE(fit.pointsLess, std::max(body - fit.options.bodyFont.pointSize,
                                          header - fit.options.headerFont.pointSize));
        QCOMPARE(fit.device.widthPixels, fit.turned ? height : width);
        // The layout on the chosen page with the chosen fonts is what was promised.
        const auto measurer = pointMeasurer(fit.options);
        const CPrintLayout l = CPrintLayout::Compute(t, fit.device, fit.options, *measurer);
        QVERIFY(l.totalWidth() <= l.printable.width());
        if (fit.reached)
            QCOMPARE(l.cellLines(0, 1).size() == 1, oneLine);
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
