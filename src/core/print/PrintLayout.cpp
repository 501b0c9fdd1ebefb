#include "PrintLayout.h"

#include <algorithm>

namespace {

int widestLine(const QStringList& lines, PrintFontRole role, const CTextMeasurer& measurer) {
    int widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, measurer.textWidth(role, line));
    return widest;
}

int sum(const std::vector<int>& values) {
    int total = 0;
    for (int v : values)
        total += v;
    return total;
}

// An empty cell still takes one line, as a blank.
QString cellText(const QString& text) {
    return text.isEmpty() ? QStringLiteral(" ") : text;
}

} // namespace

int CPrintDevice::toPixelsX(int tenths) const {
    return widthMM > 0 ? int(qint64(widthPixels) * tenths / (qint64(widthMM) * 10)) : 0;
}

int CPrintDevice::toPixelsY(int tenths) const {
    return heightMM > 0 ? int(qint64(heightPixels) * tenths / (qint64(heightMM) * 10)) : 0;
}

QStringList BreakLines(const QString& text, int width, PrintFontRole role,
                       const CTextMeasurer& measurer) {
    if (!text.contains('\n') && !text.contains('\r') && measurer.textWidth(role, text) <= width)
        return {text};
    QStringList lines;
    QString line;
    qsizetype lastBlank = -1; // in line
    for (const QChar ch : text) {
        if (ch == '\r')
            continue;
        if (ch == '\n') {
            lines << line;
            line.clear();
            lastBlank = -1;
            continue;
        }
        if (!line.isEmpty() && measurer.textWidth(role, line + ch) > width) {
            if (ch == ' ') {
                // The blank that does not fit is the break itself.
                lines << line;
                line.clear();
                lastBlank = -1;
                continue;
            }
            if (lastBlank >= 0 && measurer.textWidth(role, line.mid(lastBlank + 1) + ch) <= width) {
                lines << line.left(lastBlank);
                line = line.mid(lastBlank + 1) + ch;
            } else {
                lines << line;
                line = ch;
            }
            lastBlank = -1;
            continue;
        }
        line += ch;
        if (ch == ' ')
            lastBlank = line.size() - 1;
    }
    lines << line;
    return lines;
}

int CPrintLayout::totalWidth() const {
    return sum(widths);
}

CPrintLayout CPrintLayout::Compute(const CPrintTable& table, const CPrintDevice& device,
                                   const CPrintOptions& options, const CTextMeasurer& measurer,
                                   int reserveTop, int reserveBottom) {
    CPrintLayout l;
    l.headerEveryPage = options.headerEveryPage;
    l.spacingX = device.toPixelsX(options.spacingX);
    l.spacingY = device.toPixelsY(options.spacingY);
    l.paddingX = device.toPixelsX(options.paddingX);
    l.paddingY = device.toPixelsY(options.paddingY);
    l.lineWidth =
        std::min(device.toPixelsX(options.lineWidth), device.toPixelsY(options.lineWidth));
    l.printable = {device.toPixelsX(options.marginLeft), device.toPixelsY(options.marginTop),
                   device.widthPixels - device.toPixelsX(options.marginRight),
                   device.heightPixels - device.toPixelsY(options.marginBottom)};
    l.tableArea = l.printable;
    l.tableArea.top += reserveTop;
    l.tableArea.bottom -= reserveBottom;

    // Every cell is its text plus padding and spacing on both sides.
    const int extraX = 2 * (l.paddingX + l.spacingX);
    const int extraY = 2 * (l.paddingY + l.spacingY);
    const int pageWidth = l.printable.width();
    const int columns = int(table.titles.size());
    const int rows = int(table.rows.size());

    // Widths: never narrower than the widest word of the title, else as wide as the widest
    // cell set within the page.
    l.minWidths.assign(size_t(columns), 0);
    l.widths.assign(size_t(columns), 0);
    const int pageTextWidth = std::max(1, pageWidth - extraX);
    for (int c = 0; c < columns; ++c) {
        int widestWord = 0;
        for (const QString& word : table.titles.at(c).split(' '))
            widestWord = std::max(widestWord, measurer.textWidth(PrintFontRole::Header, word));
        l.minWidths[size_t(c)] = widestWord + extraX;
        int width = l.minWidths[size_t(c)];
        for (int r = 0; r < rows; ++r) {
            const QStringList lines = BreakLines(cellText(table.rows.at(r).value(c)), pageTextWidth,
                                                 PrintFontRole::Body, measurer);
            width = std::max(width, widestLine(lines, PrintFontRole::Body, measurer) + extraX);
        }
        l.widths[size_t(c)] = width;
    }

    // Too wide for the page: narrow every column in proportion, keeping the title words
    // whole while that is possible; then scale once more without regard to them.
    int total = sum(l.widths);
    if (total > pageWidth && pageWidth > 0) {
        for (int pass = 0; pass < kFitPasses && total > pageWidth; ++pass) {
            for (int c = 0; c < columns; ++c)
                l.widths[size_t(c)] = std::max(
                    l.minWidths[size_t(c)], int(qint64(l.widths[size_t(c)]) * pageWidth / total));
            total = sum(l.widths);
        }
        if (total > pageWidth) {
            for (int& w : l.widths)
                w = int(qint64(w) * pageWidth / total);
        }
    }

    // Heights: the tallest text of the row, each wrapped within its column.
    const int headerLine = measurer.lineHeight(PrintFontRole::Header);
    const int bodyLine = measurer.lineHeight(PrintFontRole::Body);
    l.m_headerLines.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        const int inner = std::max(1, l.widths[size_t(c)] - extraX);
        l.m_headerLines[size_t(c)] =
            BreakLines(table.titles.at(c), inner, PrintFontRole::Header, measurer);
        l.headerHeight =
            std::max(l.headerHeight, int(l.m_headerLines[size_t(c)].size()) * headerLine + extraY);
    }
    l.rowHeights.assign(size_t(rows), 0);
    l.m_cellLines.resize(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r) {
        int height = 0;
        for (int c = 0; c < columns; ++c) {
            const int inner = std::max(1, l.widths[size_t(c)] - extraX);
            QStringList lines = BreakLines(cellText(table.rows.at(r).value(c)), inner,
                                           PrintFontRole::Body, measurer);
            height = std::max(height, int(lines.size()) * bodyLine + extraY);
            l.m_cellLines[size_t(r) * size_t(columns) + size_t(c)] = std::move(lines);
        }
        l.rowHeights[size_t(r)] = height;
    }

    // Pages: a row that no longer fits starts the next page, below the header again when it
    // is repeated. A row taller than a whole page stays where it is rather than leaving an
    // empty page behind.
    const int usable = l.tableArea.height();
    l.pageStarts = {0};
    int used = l.headerHeight;
    int rowsOnPage = 0;
    for (int r = 0; r < rows; ++r) {
        used += l.rowHeights[size_t(r)];
        if (used > usable && rowsOnPage > 0) {
            l.pageStarts.push_back(r);
            used = l.rowHeights[size_t(r)] + (l.headerEveryPage ? l.headerHeight : 0);
            rowsOnPage = 0;
        }
        ++rowsOnPage;
    }
    l.pageStarts.push_back(rows);
    return l;
}
