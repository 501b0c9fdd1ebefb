/*
 * Turns a table into painted pages. The constructor fixes the fonts, measures their line heights
 * on the device, reserves bands for title and page numbers and computes the layout; painting then
 * only reads these results, so a job fits only the device it was made for. paintPages steps
 * through the pages, paintPage places the bands and walks the rows and columns, and paintCell
 * draws one cell. Fit is a separate step beforehand that chooses the options a job is then made
 * with.
 */
#include "paint/ListPainter.h"

#include "paint/FontList.h"

#include "print/FontFaces.h"
#include "print/ReportTitle.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>

// The face is resolved against PickerFaces, the list offered to the user. The size is held at 1 or
// more because QFont does not accept a point size of zero or less.
QFont CListPainter::makeFont(const CPrintFont& font) {
    QFont f(ResolveFontFace(font.face, PickerFaces()));
    f.setPointSize(std::max(1, font.pointSize));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

CPrintDevice CListPainter::deviceOf(QPaintDevice* device) {
    return {device->width(), device->height(), device->widthMM(), device->heightMM()};
}

// FitToPage gets a factory rather than one measurer, since each set of options it tries may have
// other font sizes and so needs fresh metrics.
CPrintFit CListPainter::Fit(const CPrintTable& table, const CPrintOptions& options,
                            QPaintDevice* device, bool mayTurn, PrintFitGoal goal) {
    return FitToPage(
        table, deviceOf(device), options,
        [device](const CPrintOptions& o) -> std::unique_ptr<CTextMeasurer> {
            return std::make_unique<CFontMeasurer>(makeFont(o.effectiveHeaderFont()),
                                                   makeFont(o.effectiveBodyFont()), device);
        },
        mayTurn, goal);
}

CListPainter::CListPainter(const CPrintTable& table, const CPrintOptions& options,
                           QPaintDevice* device, bool preview, bool monochrome,
                           const Extras& extras)
    : m_options(options), m_aligns(table.aligns), m_header(makeFont(options.effectiveHeaderFont())),
      m_body(makeFont(options.effectiveBodyFont())), m_extrasText(extras), m_bPreview(preview),
      m_bMonochrome(monochrome) {
    // The title and page numbers are set in the heading's face, a little larger than the
    // body so that they stand apart from the table.
    m_extras = m_header;
    // With heading and body both at 10 points the extras get 12; with a heading of 14 over a body
    // of 10 they keep 14.
    m_extras.setPointSize(std::max(m_header.pointSize(), m_body.pointSize() + 2));
    const CFontMeasurer measurer(m_header, m_body, device);
    m_nHeaderLine = measurer.lineHeight(PrintFontRole::Header);
    m_nBodyLine = measurer.lineHeight(PrintFontRole::Body);
    m_nExtrasLine = QFontMetrics(m_extras, device).lineSpacing();
    const CPrintDevice d = deviceOf(device);
    m_nBandGap = d.toPixelsY(20); // 2 mm between a band and the table
    // Each band takes one line of the extras font plus the gap, and nothing when unused. Compute
    // keeps this height free of rows, so paintPage must draw the bands under the same conditions.
    const int top = extras.title.isEmpty() ? 0 : m_nExtrasLine + m_nBandGap;
    const int bottom = extras.pageNumbers ? m_nExtrasLine + m_nBandGap : 0;
    m_layout = CPrintLayout::Compute(table, d, options, measurer, top, bottom);
}

QColor CListPainter::colour(const CPrintColour& c) const {
    // A one-colour printer gets greys it can dither; the preview shows the colours.
    const CPrintColour shown = !m_bPreview && m_bMonochrome ? c.grey() : c;
    return QColor(shown.red, shown.green, shown.blue);
}

// Works from the outside in: the grid line runs along the full cell, the background fills what the
// spacing leaves, and the text sits inside the padding.
void CListPainter::paintCell(QPainter& painter, int x, int y, int width, int height,
                             const QStringList& lines, PrintAlign align, PrintFontRole role) const {
    const CPrintLayout& l = m_layout;
    const bool header = role == PrintFontRole::Header;
    const QRect cell(x, y, width, height);
    const QRect filled = cell.adjusted(l.spacingX, l.spacingY, -l.spacingX, -l.spacingY);
    painter.fillRect(filled,
                     colour(header ? m_options.headerBackground : m_options.bodyBackground));

    // In a very narrow column the padding can use up the whole width; the text then gets the
    // filled area instead.
    QRect text = filled.adjusted(l.paddingX, l.paddingY, -l.paddingX, -l.paddingY);
    if (text.width() <= 0)
        text = filled;
    painter.setFont(header ? m_header : m_body);
    painter.setPen(colour(header ? m_options.headerText : m_options.bodyText));
    const QFontMetrics fm(painter.font(), painter.device());
    // Only a table scaled below its title words has texts wider than their cells: those are
    // cut at the cell's edge.
    bool tooWide = false;
    for (const QString& line : lines)
        tooWide = tooWide || fm.horizontalAdvance(line) > text.width();
    if (tooWide)
        painter.setClipRect(filled);
    const Qt::Alignment horizontal = align == PrintAlign::Right    ? Qt::AlignRight
                                     : align == PrintAlign::Center ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
    const int lineHeight = header ? m_nHeaderLine : m_nBodyLine;
    // Each line gets its own rectangle, one line height below the last: at 40 pixels a line, the
    // third starts 80 below the top of the text.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(
            QRect(text.left(), text.top() + int(i) * lineHeight, text.width(), lineHeight),
            horizontal | Qt::AlignTop | Qt::TextSingleLine, lines.at(i));
    if (tooWide)
        painter.setClipping(false);

    // A width of 0 means no grid. The test is needed because Qt draws a pen of width 0 as a
    // one-pixel line.
    if (l.lineWidth > 0) {
        QPen pen(colour(m_options.gridLine));
        pen.setWidth(l.lineWidth);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The stroke is centred on the cell's edge. A cell at 0 that is 100 wide has its right
        // line at 100, just where its neighbour's left line falls, so the two coincide.
        painter.drawRect(QRectF(cell));
    }
}

// A page outside the job paints nothing. The painter's state is saved and restored, so fonts, pens
// and brushes set here do not reach the caller.
void CListPainter::paintPage(QPainter& painter, int page) const {
    const CPrintLayout& l = m_layout;
    if (page < 0 || page >= l.pageCount())
        return;
    painter.save();
    const QColor ink = colour(m_options.bodyText);
    if (!m_extrasText.title.isEmpty()) {
        painter.setFont(m_extras);
        painter.setPen(ink);
        painter.drawText(
            QRect(l.printable.left, l.printable.top, l.printable.width(), m_nExtrasLine),
            Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_extrasText.title);
    }
    int y = l.tableArea.top;
    if (l.pageHasHeader(page)) {
        int x = l.tableArea.left;
        for (int c = 0; c < l.columnCount(); ++c) {
            // A column without an alignment of its own is set to the left.
            paintCell(painter, x, y, l.widths[size_t(c)], l.headerHeight, l.headerLines(c),
                      m_aligns.value(c, PrintAlign::Left), PrintFontRole::Header);
            x += l.widths[size_t(c)];
        }
        y += l.headerHeight;
    }
    // pageStarts holds one entry more than there are pages, the last being the end of the rows:
    // with 0, 40, 75, page 0 paints rows 0 to 39 and page 1 rows 40 to 74.
    for (int r = l.pageStarts[size_t(page)]; r < l.pageStarts[size_t(page) + 1]; ++r) {
        int x = l.tableArea.left;
        for (int c = 0; c < l.columnCount(); ++c) {
            paintCell(painter, x, y, l.widths[size_t(c)], l.rowHeights[size_t(r)],
                      l.cellLines(r, c), m_aligns.value(c, PrintAlign::Left), PrintFontRole::Body);
            x += l.widths[size_t(c)];
        }
        y += l.rowHeights[size_t(r)];
    }
    if (m_extrasText.pageNumbers) {
        painter.setFont(m_extras);
        painter.setPen(ink);
        // Placed from the bottom of the printable area, so the numbers stay at the same height on
        // a page with few rows.
        painter.drawText(QRect(l.printable.left, l.printable.bottom - m_nExtrasLine,
                               l.printable.width(), m_nExtrasLine),
                         Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                         PageNumberText(page + 1, l.pageCount()));
    }
    painter.restore();
}

bool CListPainter::paintPages(QPainter& painter, int first, int last) const {
    // Null for a device without pages, such as an image; it can take a single page, and a second
    // one makes the call return false.
    auto* device = dynamic_cast<QPagedPaintDevice*>(painter.device());
    first = std::max(first, 0);
    last = std::min(last, pageCount() - 1);
    for (int page = first; page <= last; ++page) {
        // The device already stands on a fresh page at the start, so pages 2 to 4 ask for two new
        // ones. After a refusal the pages painted so far remain.
        if (page > first && (!device || !device->newPage()))
            return false;
        paintPage(painter, page);
    }
    // Also reached when the range is empty after clamping.
    return true;
}
