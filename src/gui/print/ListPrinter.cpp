#include "print/ListPrinter.h"

#include "app/FileTarget.h"

#include "dialogs/PrintDlg.h"
#include "paint/ListPainter.h"
#include "paint/PdfReport.h"

#include "app/MessageBox.h"
#include "print/PrintSettings.h"
#include "view/SessionList.h"

#include <QGroupBox>
#include <QPageSetupDialog>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

QPrinter& CListPrinter::printer() {
    static QPrinter* shared = [] {
        auto* p = new QPrinter(QPrinter::HighResolution);
        p->setFullPage(true);
        return p;
    }();
    return *shared;
}

bool CListPrinter::IsMonochrome(const QPrinter& printer) {
    return printer.colorMode() == QPrinter::GrayScale || printer.depth() == 1 ||
           printer.colorCount() == 2;
}

void CListPrinter::OnFilePrintSetup(QWidget* parent) {
    QPageSetupDialog dialog(&printer(), parent);
    // The table keeps margins of its own (Printer Setup): the page's would only mislead.
    if (auto* top = dialog.findChild<QWidget*>(QStringLiteral("topMargin"))) {
        for (QWidget* w = top->parentWidget(); w && w != &dialog; w = w->parentWidget()) {
            if (auto* group = qobject_cast<QGroupBox*>(w)) {
                group->hide();
                break;
            }
        }
    }
    dialog.exec();
    printer().setFullPage(true);
}

void CListPrinter::OnFilePrint(QWidget* parent, const CSessionList& list) {
    CPrintDlg setup(parent);
    const int result = setup.exec();
    if (result == CPrintDlg::Preview) {
        OnFilePrintPreview(parent, list);
        return;
    }
    if (result != CPrintDlg::Continue)
        return;
    const CPrintOptions options = CPrintOptions::fromSettings(CPrintSettings::load());
    QPrintDialog dialog(&printer(), parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintList(printer(), list, options, false);
}

void CListPrinter::OnFilePrintPreview(QWidget* parent, const CSessionList& list) {
    const CPrintOptions options = CPrintOptions::fromSettings(CPrintSettings::load());
    QPrintPreviewDialog preview(&printer(), parent);
    // Large enough to read a page: most of the main window.
    if (parent && parent->window())
        preview.resize(parent->window()->size() * 9 / 10);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* p) {
        // The preview draws into pictures; its own Print button hands the
        // real printer over, which then gets what a print gets.
        const QPaintEngine* engine = p->paintEngine();
        PrintList(*p, list, options, engine && engine->type() == QPaintEngine::Picture);
    });
    preview.exec();
}

int CListPrinter::PrintList(QPrinter& printer, const CSessionList& list,
                            const CPrintOptions& options, bool preview) {
    printer.setFullPage(true);
    // The page stays as Print Setup or the preview turned it; smaller fonts (not below 6
    // points) keep numbers, times, addresses and words whole where the chosen ones would not.
    const CPrintTable table = CPrintTable::fromList(list);
    const CPrintFit fit =
        CListPainter::Fit(table, options, &printer, false, PrintFitGoal::WholePieces);
    const CListPainter job(table, fit.options, &printer, preview, IsMonochrome(printer));
    // The printer's range counts pages from 1; 0 means from the first or to the last.
    int first = 0, last = job.pageCount() - 1;
    if (!preview && printer.printRange() == QPrinter::PageRange) {
        if (printer.fromPage() > 0)
            first = printer.fromPage() - 1;
        if (printer.toPage() > 0)
            last = std::min(last, printer.toPage() - 1);
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString where =
            printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
        CMessageBox::show(QStringLiteral("Unable to print to %1.").arg(where),
                          CMessageBox::Exclamation);
        return 0;
    }
    const bool ok = job.paintPages(painter, first, last);
    painter.end();
    if (!ok) {
        CMessageBox::show(QStringLiteral("The printer stopped before the last page."),
                          CMessageBox::Exclamation);
        return 0;
    }
    return 1;
}

int CListPrinter::ExportPdf(const CSessionList& list, const QString& fileName, const QString& title,
                            const CChartData* chart, const QString& chartTitle) {
    QString error;
    // On the paper chosen in Print Setup, turned as it is there: Letter stays Letter,
    // anything else is A4.
    const PdfPageSize size = printer().pageLayout().pageSize().id() == QPageSize::Letter
                                 ? PdfPageSize::Letter
                                 : PdfPageSize::A4;
    const PdfOrientation orientation =
        printer().pageLayout().orientation() == QPageLayout::Landscape ? PdfOrientation::Landscape
                                                                       : PdfOrientation::Portrait;
    const QByteArray pdf = PdfReport(list, CPrintSettings::load(), size, title, &error, orientation,
                                     chart, chartTitle);
    if (pdf.isEmpty() || !CFileTarget::write(fileName, pdf, &error)) {
        CMessageBox::show(QStringLiteral("Unable to write %1: %2").arg(fileName, error),
                          CMessageBox::Exclamation);
        return 0;
    }
    return 1;
}
