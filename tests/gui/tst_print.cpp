// Printing a session list: the Printer Setup dialog and its settings, printing from the
// window to a PDF printer, the preview, the colours on a one-colour printer, and the PDF
// reports of the window and of the command line, read back with poppler's tools.
#include "CliRunner.h"
#include "GuiFixture.h"
#include "Testbed.h"

#include "dialogs/PrintDlg.h"
#include "paint/ListPainter.h"
#include "paint/PdfReport.h"
#include "print/ListPrinter.h"
#include "session/QuorviaView.h"
#include "shell/ChildFrame.h"
#include "shell/MainFrame.h"

#include "app/AppPaths.h"
#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "print/PrintLayout.h"
#include "print/PrintSettings.h"
#include "view/ListSettings.h"
#include "view/SessionView.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Answers the next modal dialogs, in order, as they come up.
class CDialogAnswers : public QObject {
public:
    explicit CDialogAnswers(QList<std::function<void(QWidget*)>> answers)
        : m_answers(std::move(answers)) {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == m_last || m_answers.isEmpty())
                return;
            m_last = modal;
            seen << modal->metaObject()->className();
            m_answers.takeFirst()(modal);
        });
        m_timer.start(20);
    }
    QStringList seen;

private:
    QList<std::function<void(QWidget*)>> m_answers;
    QPointer<QWidget> m_last;
    QTimer m_timer;
};

// A group's table of `rows` sessions with user names that tell the rows apart.
void fillTable(CQuorviaDoc& doc, int rows) {
    doc.m_bMulti = 1;
    doc.m_strGroupName = QStringLiteral("Big");
    for (int r = 0; r < rows; ++r) {
        doc.m_csaUsername << QStringLiteral("user%1").arg(r, 4, 10, QLatin1Char('0'));
        doc.m_csaElapsed << QStringLiteral("00:01:%1:00").arg(r % 60, 2, 10, QLatin1Char('0'));
        doc.m_csaIdle << QStringLiteral("00:00:00:05");
        doc.m_csaXmit << QStringLiteral("28800");
        doc.m_csaRecv << QStringLiteral("31200");
        doc.m_csaInOctets << QString::number(1000 + r);
        doc.m_csaOutOctets << QString::number(90000 + r);
        doc.m_csaMTU << QStringLiteral("1500");
        doc.m_csaModem << QStringLiteral("S%1").arg(r);
        doc.m_csaIpAddress << QStringLiteral("010.001.%1.%2").arg(r / 250).arg(r % 250);
        doc.m_csaHostName << QString();
        doc.m_csaSession << QString::number(100000 + r);
        doc.m_csaService << QStringLiteral("PPP");
        doc.m_csaAlias << QStringLiteral("unit%1").arg(r % 4);
        doc.m_csaCallRef << QString();
        doc.m_cuaElapsedHours << 0;
    }
}

// The list a window shows for the table.
CSessionList listOf(CQuorviaDoc& doc) {
    CSessionView view;
    doc.m_nInitColumns = doc.m_bMulti;
    view.list.InitColumns();
    view.Rebuild(doc, CListSettings::Read());
    return view.list;
}

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString& file) {
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString pdfText(const QString& file, int page = 0) {
    QStringList args;
    if (page > 0)
        args << "-f" << QString::number(page) << "-l" << QString::number(page);
    return run(QStringLiteral("pdftotext"), args << file << "-");
}

// Every user name of the table appears in the text, and each only once.
void verifyEveryUser(const QString& text, int rows) {
    for (int r = 0; r < rows; ++r) {
        const QString name = QStringLiteral("user%1").arg(r, 4, 10, QLatin1Char('0'));
        QVERIFY2(text.count(name) == 1, qPrintable(name));
    }
}

// Every word of every cell is whole in the text pdftotext lays out, as many times as the list
// has it. A word of a text may instead stand on lines of its own in runs of its pieces (a port
// name wrapped after a colon); a number, time or address never.
void verifyCellsWhole(const QString& text, const CSessionList& list) {
    QHash<QString, int> tokens;
    for (const QString& t :
         text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        ++tokens[t];
    // Takes the pieces from `first` on as tokens, each run of them joined, trying every way to
    // cut them into runs; what a failed way took is given back.
    std::function<bool(const QStringList&, qsizetype)> takeRuns = [&](const QStringList& pieces,
                                                                      qsizetype first) {
        if (first == pieces.size())
            return true;
        QString run;
        for (qsizetype end = first; end < pieces.size(); ++end) {
            run += pieces.at(end);
            if (tokens.value(run) == 0)
                continue;
            --tokens[run];
            if (takeRuns(pieces, end + 1))
                return true;
            ++tokens[run];
        }
        return false;
    };
    for (const CListRow& row : list.rows) {
        for (const QString& cell : row.cells) {
            for (const QString& word : cell.split(' ', Qt::SkipEmptyParts)) {
                const QStringList pieces =
                    IsValuePiece(word) ? QStringList{word} : TextPieces(word);
                QVERIFY2(takeRuns(pieces, 0), qPrintable("broken: " + word));
            }
        }
    }
}

// Every row of the list is one line of the text pdftotext lays out: its cells in order,
// nothing else on the line.
void verifyRowsOnOneLine(const QString& text, const CSessionList& list) {
    const QStringList lines = text.split('\n');
    for (const CListRow& row : list.rows) {
        QStringList words;
        for (const QString& cell : row.cells) {
            for (const QString& word : cell.split(' ', Qt::SkipEmptyParts))
                words << QRegularExpression::escape(word);
        }
        const QRegularExpression pattern("^\\s*" + words.join("\\s+") + "\\s*$");
        QVERIFY2(std::any_of(lines.begin(), lines.end(),
                             [&](const QString& line) { return pattern.match(line).hasMatch(); }),
                 qPrintable(row.cells.join('|')));
    }
}

QString pdfLayout(const QString& file) {
    return run(QStringLiteral("pdftotext"), {"-layout", file, "-"});
}

// A control of a dialog by its name.
template <typename T> T* control(QWidget* dialog, const char* name) {
    T* w = dialog->findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}
QComboBox* box(QWidget* d, const char* name) {
    return control<QComboBox>(d, name);
}
QLineEdit* field(QWidget* d, const char* name) {
    return control<QLineEdit>(d, name);
}
QSpinBox* spin(QWidget* d, const char* name) {
    return control<QSpinBox>(d, name);
}
QPushButton* button(QWidget* d, const char* name) {
    return control<QPushButton>(d, name);
}

} // namespace

class TestPrint : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<CTestSettings> m_settings;
    std::unique_ptr<CMessageRecorder> m_messages;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is missing: scripts/install-deps installs poppler-utils");
    }
    void init() {
        m_settings = std::make_unique<CTestSettings>();
        m_messages = std::make_unique<CMessageRecorder>();
    }
    void cleanup() {
        m_messages.reset();
        m_settings.reset();
    }

    void setupDialogShowsTheStoredSettings() {
        CPrintDlg dlg;
        // Arial is not on a Debian desktop: its stand-in is preselected.
        QCOMPARE(box(&dlg, "headerFont")->currentText(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(box(&dlg, "bodyFont")->currentText(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(box(&dlg, "headerSize")->currentText(), QStringLiteral("8"));
        QCOMPARE(box(&dlg, "bodySize")->currentText(), QStringLiteral("6"));
        QCOMPARE(box(&dlg, "headerSize")->count(), 15);
        QCOMPARE(box(&dlg, "headerSize")->itemText(14), QStringLiteral("36"));
        QCOMPARE(spin(&dlg, "marginLeft")->value(), 200);
        QCOMPARE(spin(&dlg, "marginBottom")->minimum(), 1);
        QCOMPARE(spin(&dlg, "marginBottom")->maximum(), 1000);
        QCOMPARE(field(&dlg, "paddingX")->text(), QStringLiteral("10"));
        QCOMPARE(field(&dlg, "spacingY")->text(), QStringLiteral("1"));
        QCOMPARE(field(&dlg, "lineWidth")->text(), QStringLiteral("5"));
        QCOMPARE(button(&dlg, "continueButton")->text(), QStringLiteral("&Continue"));
        QCOMPARE(button(&dlg, "previewButton")->text(), QStringLiteral("Print Pre&view"));
        QCOMPARE(button(&dlg, "cancelButton")->text(), QStringLiteral("Cance&l"));

        // A face that is not installed and has no stand-in: the first face of the list.
        WriteProfileString("Printer", "BodyFont", "No Such Face");
        CPrintDlg again;
        QCOMPARE(box(&again, "bodyFont")->currentIndex(), 0);
    }

    void continueStoresEverySetting() {
        CPrintDlg dlg;
        spin(&dlg, "marginLeft")->setValue(55);
        spin(&dlg, "marginTop")->setValue(1000);
        box(&dlg, "headerSize")->setCurrentText(QStringLiteral("13"));
        field(&dlg, "lineWidth")->setText(QStringLiteral("0"));
        field(&dlg, "paddingY")->setText(QStringLiteral("25"));
        WriteProfileString("Printer", "FooterFont", "Some Footer Face");
        dlg.show();
        QTest::mouseClick(button(&dlg, "continueButton"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(CPrintDlg::Continue));
        // As the program finds them after a restart: in the settings file.
        const CPrintSettings s = CPrintSettings::load();
        QCOMPARE(s.left, 55);
        QCOMPARE(s.top, 1000);
        QCOMPARE(s.headerSize, 13);
        QCOMPARE(s.lineWidth, 0);
        QCOMPARE(s.yPadding, 25);
        QCOMPARE(s.headerFont, QStringLiteral("DejaVu Sans"));
        // The footer is carried through as the store had it when the dialog opened.
        QCOMPARE(GetProfileString("Printer", "FooterFont"), QStringLiteral("Times New Roman"));
        CPrintDlg reopened;
        QCOMPARE(spin(&reopened, "marginLeft")->value(), 55);
        QCOMPARE(field(&reopened, "lineWidth")->text(), QStringLiteral("0"));
    }

    void wrongNumberKeepsTheDialogOpen() {
        CPrintDlg dlg;
        field(&dlg, "spacingX")->setText(QStringLiteral("1mm"));
        spin(&dlg, "marginLeft")->setValue(77);
        dlg.show();
        QTest::mouseClick(button(&dlg, "previewButton"), Qt::LeftButton);
        QCOMPARE(m_messages->messages, QStringList{"Please enter an integer."});
        QVERIFY(dlg.isVisible());
        QCOMPARE(CPrintSettings::load().left, 200);
        // Corrected, the preview button stores and ends the dialog.
        field(&dlg, "spacingX")->setText(QStringLiteral("3"));
        QTest::mouseClick(button(&dlg, "previewButton"), Qt::LeftButton);
        QCOMPARE(dlg.result(), int(CPrintDlg::Preview));
        QCOMPARE(CPrintSettings::load().xSpacing, 3);
        QCOMPARE(CPrintSettings::load().left, 77);
    }

    void greysOnAOneColourPrinterAndNoGridAtZero() {
        // One table cell, painted at 100 pixels to the millimetre onto white.
        CPrintTable table;
        table.titles = QStringList{"Username"};
        table.rows << QStringList{"alice"};
        CPrintOptions options = CPrintOptions::fromSettings(CPrintSettings::load());
        const auto paint = [&](bool preview, bool monochrome) {
            QImage page(2100, 2970, QImage::Format_RGB32);
            page.setDotsPerMeterX(100000);
            page.setDotsPerMeterY(100000);
            page.fill(Qt::white);
            const CListPainter job(table, options, &page, preview, monochrome);
            QPainter p(&page);
            job.paintPage(p, 0);
            p.end();
            return std::pair(page, job.layout());
        };
        // Inside the header cell, past spacing, and at its left edge, on the grid line.
        auto [colour, l] = paint(false, false);
        const QPoint inside(l.tableArea.left + l.spacingX + 2, l.tableArea.top + l.spacingY + 2);
        const QPoint edge(l.tableArea.left, l.tableArea.top + l.headerHeight / 2);
        QCOMPARE(QColor(colour.pixel(inside)), QColor(0, 0, 127));
        QCOMPARE(QColor(colour.pixel(edge)), QColor(0, 0, 127));
        QCOMPARE(QColor(paint(false, true).first.pixel(inside)), QColor(13, 13, 13));
        // The preview shows the colours even for a one-colour printer.
        QCOMPARE(QColor(paint(true, true).first.pixel(inside)), QColor(0, 0, 127));
        // No grid: the spacing around the cell stays white.
        options.lineWidth = 0;
        options.spacingX = 10;
        auto [bare, bl] = paint(false, false);
        QCOMPARE(QColor(bare.pixel(bl.tableArea.left + 2, bl.tableArea.top + bl.headerHeight / 2)),
                 QColor(Qt::white));
    }

    void windowPrintsToAPdfPrinterAndPreviews() {
        const int rows = 400;
        CMainFrame frame;
        frame.InitialShowWindow();
        {
            CQuorviaDoc doc;
            fillTable(doc, rows);
            QVERIFY(doc.SaveFile(m_dir.filePath("big.quor")));
        }
        QVERIFY(frame.OpenSession(m_dir.filePath("big.quor")));
        CQuorviaView* view = frame.activeView();
        QCOMPARE(view->list().rowCount(), rows);

        QPrinter& printer = CListPrinter::printer();
        const QString out = m_dir.filePath("printed.pdf");
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        QVERIFY(frame.action(Command::FilePrint)->isEnabled());
        {
            CDialogAnswers answers({[](QWidget* w) {
                                        auto* dlg = qobject_cast<CPrintDlg*>(w);
                                        QVERIFY(dlg);
                                        QTest::mouseClick(button(dlg, "continueButton"),
                                                          Qt::LeftButton);
                                    },
                                    [](QWidget* w) {
                                        auto* dlg = qobject_cast<QPrintDialog*>(w);
                                        QVERIFY(dlg);
                                        dlg->accept();
                                    }});
            frame.action(Command::FilePrint)->trigger();
            QCOMPARE(answers.seen, (QStringList{"CPrintDlg", "QPrintDialog"}));
        }
        QVERIFY(m_messages->messages.isEmpty());
        const CPrintTable table = CPrintTable::fromList(view->list());
        const CPrintFit fit =
            CListPainter::Fit(table, CPrintOptions::fromSettings(CPrintSettings::load()), &printer,
                              false, PrintFitGoal::WholePieces);
        const CListPainter expected(table, fit.options, &printer, false, false);
        QVERIFY(expected.pageCount() > 2);
        QCOMPARE(pdfPages(out), expected.pageCount());
        verifyEveryUser(pdfText(out), rows);
        // The header row heads every page.
        for (int page = 1; page <= expected.pageCount(); ++page)
            QVERIFY2(pdfText(out, page).contains("Username"), qPrintable(QString::number(page)));

        // The preview lays out the same pages.
        int previewPages = -1;
        {
            CDialogAnswers answers({[&](QWidget* w) {
                auto* dlg = qobject_cast<QPrintPreviewDialog*>(w);
                QVERIFY(dlg);
                auto* widget = dlg->findChild<QPrintPreviewWidget*>();
                QVERIFY(widget);
                previewPages = widget->pageCount();
                dlg->reject();
            }});
            frame.action(Command::FilePrintPreview)->trigger();
        }
        QCOMPARE(previewPages, expected.pageCount());
    }

    void windowExportsAPdf() {
        CMainFrame frame;
        frame.InitialShowWindow();
        {
            CQuorviaDoc doc;
            fillTable(doc, 30);
            QVERIFY(doc.SaveFile(m_dir.filePath("small.quor")));
        }
        QVERIFY(frame.OpenSession(m_dir.filePath("small.quor")));
        const QString out = m_dir.filePath("export");
        CMainFrame::setFileNameHandler([&](QWidget*, const QString& title, const QString&) {
            return title == QLatin1String("To PDF") ? out : QString();
        });
        // Turned sideways in Print Setup, the PDF is too.
        CListPrinter::printer().setPageOrientation(QPageLayout::Landscape);
        frame.activeView()->OnExportPdf();
        CListPrinter::printer().setPageOrientation(QPageLayout::Portrait);
        CMainFrame::setFileNameHandler({});
        QVERIFY(m_messages->messages.isEmpty());
        const QString text = pdfText(out + ".pdf");
        verifyEveryUser(text, 30);
        QVERIFY(text.contains("small.quor"));
        QVERIFY(text.contains("Total User Sessions: 30"));
        QVERIFY(text.contains("Page 1 of 1"));
        QVERIFY(run("pdfinfo", {out + ".pdf"}).contains("842 x 595 pts (A4)"));
    }

    // A group of every make with every column on (thirteen), as the simulated units give it:
    // read back from the PDF, no cell is broken.
    void groupListReadsWhole() {
        CTestbed testbed;
        VERIFY_STARTED(testbed);
        QString groups = "[ZivavUzoz]\r\n[Group]\r\nGroupname=Every make\r\n";
        for (const QString unit : {"ascend", "portmaster", "patton", "versanet", "cisco"})
            groups += QStringLiteral("Alias=%1\r\nHost=%2\r\nCommunity=%1\r\n")
                          .arg(unit, testbed.endpoint(unit));
        QFile file(ConfigFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((groups + "[EndZivavUzoz]\r\n").toUtf8());
        file.close();
        const QString saved = m_dir.filePath("every.quor");
        const QString report = m_dir.filePath("every.pdf");
        CCliResult r = RunCli({"--settings", m_settings->path(), "--home", CurrentPath(), "group",
                               "Every make", "--save", saved, "--format", "pdf", "-o", report});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        testbed.stop();
        CQuorviaDoc doc;
        QVERIFY(doc.LoadFile(saved));
        const CSessionList list = listOf(doc);
        QCOMPARE(list.headers.size(), 13);
        QVERIFY(list.rowCount() >= 15);

        // Too wide for A4 upright at the chosen fonts, the report turns the page, and every
        // row stays on one line.
        QVERIFY(run("pdfinfo", {report}).contains("842 x 595 pts (A4)"));
        verifyRowsOnOneLine(pdfLayout(report), list);

        // With fonts too large for a turned page as well, they are made smaller until every
        // row is on one line again.
        WriteProfileInt("Printer", "BodySize", 12);
        WriteProfileInt("Printer", "HeaderSize", 14);
        const QString large = m_dir.filePath("large.pdf");
        r = RunCli(
            {"--settings", m_settings->path(), "show", saved, "--format", "pdf", "-o", large});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QPdfWriter a4(m_dir.filePath("scratch.pdf"));
        a4.setResolution(600);
        a4.setPageSize(QPageSize(QPageSize::A4));
        const CPrintFit fit = CListPainter::Fit(CPrintTable::fromList(list),
                                                CPrintOptions::fromSettings(CPrintSettings::load()),
                                                &a4, true, PrintFitGoal::OneLine);
        QVERIFY(fit.turned);
        QVERIFY(fit.pointsLess > 0);
        QVERIFY(run("pdfinfo", {large}).contains("842 x 595 pts (A4)"));
        verifyRowsOnOneLine(pdfLayout(large), list);

        // Upright as the window's Print Setup may ask, at the stored fonts: texts wrap, at
        // their blanks and after a port name's colons, and nothing else breaks.
        WriteProfileInt("Printer", "BodySize", 6);
        WriteProfileInt("Printer", "HeaderSize", 8);
        QString error;
        const QByteArray upright = PdfReport(list, CPrintSettings::load(), PdfPageSize::A4,
                                             "Every make", &error, PdfOrientation::Portrait);
        QVERIFY2(!upright.isEmpty(), qPrintable(error));
        const QString uprightFile = m_dir.filePath("upright.pdf");
        QFile out(uprightFile);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(upright);
        out.close();
        QVERIFY(run("pdfinfo", {uprightFile}).contains("595 x 842 pts (A4)"));
        const QString uprightText = pdfLayout(uprightFile);
        verifyCellsWhole(uprightText, list);
        // The page is too narrow for one line a row: something did wrap.
        QVERIFY(uprightText.count('\n') > list.rowCount() + 5);

        // The window's print, on an upright A4 printer, alike.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
        const QString printed = m_dir.filePath("printed-group.pdf");
        printer.setOutputFileName(printed);
        QCOMPARE(CListPrinter::PrintList(
                     printer, list, CPrintOptions::fromSettings(CPrintSettings::load()), false),
                 1);
        verifyCellsWhole(pdfLayout(printed), list);
    }

    void commandLineWritesAThousandRowGroup() {
        const int rows = 1000;
        CQuorviaDoc doc;
        fillTable(doc, rows);
        const QString file = m_dir.filePath("thousand.quor");
        QVERIFY(doc.SaveFile(file));
        const QString out = m_dir.filePath("thousand.pdf");
        const QStringList common = {"--settings", m_settings->path(), "show",
                                    file,         "--format",         "pdf"};
        CCliResult r = RunCli(common + QStringList{"--output", out, "--page-size", "Letter"});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));

        // The same engine in this process, on the same paper, gives the page count.
        QPdfWriter letter(m_dir.filePath("scratch.pdf"));
        letter.setResolution(600);
        letter.setPageSize(QPageSize(QPageSize::Letter));
        letter.setPageMargins(QMarginsF(0, 0, 0, 0));
        const CPrintTable table = CPrintTable::fromList(listOf(doc));
        const CPrintFit fit =
            CListPainter::Fit(table, CPrintOptions::fromSettings(CPrintSettings::load()), &letter,
                              true, PrintFitGoal::OneLine);
        // These rows fit the upright page: it stays upright.
        QVERIFY(!fit.turned);
        const CListPainter expected(table, fit.options, &letter, false, false,
                                    {QStringLiteral("title"), true});
        QVERIFY(expected.pageCount() > 10);
        const int pages = pdfPages(out);
        QCOMPARE(pages, expected.pageCount());
        QVERIFY(run("pdfinfo", {out}).contains("612 x 792 pts (letter)"));
        const QString text = pdfText(out);
        verifyEveryUser(text, rows);
        QCOMPARE(text.count("Username"), pages);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("Big\\s+Recorded: \\w{3} "))));
        QVERIFY(text.contains(QStringLiteral("Total User Sessions: %1").arg(rows)));
        QVERIFY(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));

        // Unknown paper, and a page size without a PDF, are usage errors.
        r = RunCli(common + QStringList{"-o", out, "--page-size", "Legal"});
        QCOMPARE(r.exitCode, 2);
        r = RunCli({"--settings", m_settings->path(), "show", file, "--page-size", "A4"});
        QCOMPARE(r.exitCode, 2);

        // On a terminal (script gives the command one) a PDF is refused before anything else.
        const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
        if (!script.isEmpty()) {
            QProcess p;
            p.start(script, {"-qec",
                             QStringLiteral("'%1' --settings '%2' show '%3' --format pdf")
                                 .arg(QStringLiteral(QUORVIA_CLI_PATH), m_settings->path(), file),
                             "/dev/null"});
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), 2);
            QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput())
                        .contains("a PDF is not written to a terminal"));
        }
    }
};

QTEST_MAIN(TestPrint)
#include "tst_print.moc"
