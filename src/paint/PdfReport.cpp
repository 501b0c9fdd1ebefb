/*
 * Writes a session list as a PDF held in memory. PdfReport sets up the page, lets
 * CListPainter::Fit choose the fonts and whether to turn it, paints the table with a list painter
 * and adds a chart page when there is something to draw. The page must have its final size and
 * orientation before the painter job is made, because the job's layout is computed from the
 * writer's dimensions.
 */
#include "paint/PdfReport.h"

#include "paint/ListPainter.h"
#include "paint/SessionChartPainter.h"

#include "history/ChartData.h"
#include "print/PrintSettings.h"
#include "view/SessionList.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Fine enough for text and rules, and the resolution the layout is tested at.
constexpr int kPdfResolution = 600;
} // namespace

std::optional<PdfPageSize> PdfPageSizeFromText(const QString& text) {
    if (text.compare(QLatin1String("A4"), Qt::CaseInsensitive) == 0)
        return PdfPageSize::A4;
    if (text.compare(QLatin1String("Letter"), Qt::CaseInsensitive) == 0)
        return PdfPageSize::Letter;
    return std::nullopt;
}

QByteArray PdfReport(const CSessionList& list, const CPrintSettings& settings, PdfPageSize size,
                     const QString& title, QString* error, PdfOrientation orientation,
                     const CChartData* chart, const QString& chartTitle) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer lives in an inner block so that it is gone before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageSize(QPageSize(size == PdfPageSize::A4 ? QPageSize::A4 : QPageSize::Letter));
        // The margins are the table's own.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setPageOrientation(orientation == PdfOrientation::Landscape ? QPageLayout::Landscape
                                                                           : QPageLayout::Portrait);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quorvia Session Viewer"));
        const CPrintTable table = CPrintTable::fromList(list);
        const bool fit = orientation == PdfOrientation::Fit;
        // Only Fit may turn the page and aims at one line per cell; a fixed orientation aims just
        // at keeping pieces whole.
        const CPrintFit chosen =
            CListPainter::Fit(table, CPrintOptions::fromSettings(settings), &writer, fit,
                              fit ? PrintFitGoal::OneLine : PrintFitGoal::WholePieces);
        if (chosen.turned)
            writer.setPageOrientation(QPageLayout::Landscape);
        // Neither a preview nor monochrome, so the colours are kept as set.
        const CListPainter job(table, chosen.options, &writer, false, false, {title, true});
        QPainter painter;
        if (!painter.begin(&writer)) {
            if (error)
                *error = QStringLiteral("the PDF document could not be started");
            return {};
        }
        bool ok = job.paintAll(painter);
        if (ok && chart && !chart->isEmpty()) {
            // The chart reads best wide, whichever way the table's pages were turned.
            writer.setPageOrientation(QPageLayout::Landscape);
            // An orientation set while painting counts from the next page, so the table's last
            // page keeps its own.
            ok = writer.newPage();
            if (ok) {
                // At 600 dots an inch this is about 354 dots. The writer's own margins are zero,
                // so the chart has to keep its distance itself.
                const double margin = kPdfResolution * 15 / 25.4; // 15 mm
                const QRectF page(0, 0, writer.width(), writer.height());
                PaintSessionChart(painter, page.adjusted(margin, margin, -margin, -margin), *chart,
                                  chartTitle);
            }
        }
        // Ends the document, which completes the data in the buffer; on failure what was written
        // is dropped and an empty array returned.
        painter.end();
        if (!ok) {
            if (error)
                *error = QStringLiteral("a page of the PDF document could not be started");
            return {};
        }
    }
    return bytes;
}
