#include "print/PrintLayout.h"

#include <QHash>

#include <algorithm>

namespace {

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

// Remembers the widths it was asked for: a list repeats its texts ("N/A", "1500", "PPP"),
// and the fitting measures every cell more than once.
class CCachedMeasurer : public CTextMeasurer {
public:
    explicit CCachedMeasurer(const CTextMeasurer& measurer) : m_measurer(measurer) {}
    int textWidth(PrintFontRole role, const QString& text) const override {
        QHash<QString, int>& cache = role == PrintFontRole::Header ? m_header : m_body;
        const auto found = cache.constFind(text);
        if (found != cache.constEnd())
            return *found;
        const int width = m_measurer.textWidth(role, text);
        cache.insert(text, width);
        return width;
    }
    int lineHeight(PrintFontRole role) const override { return m_measurer.lineHeight(role); }

private:
    const CTextMeasurer& m_measurer;
    mutable QHash<QString, int> m_header, m_body;
};

// A piece and the blanks before it. A line breaks only between two segments; the blanks at a
// break are dropped.
struct CSegment {
    QString lead;
    QString piece;
};

QStringList wordPieces(const QString& word) {
    if (word.isEmpty() || IsValuePiece(word))
        return {word};
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < word.size(); ++i) {
        const QChar ch = word.at(i);
        if ((ch == ':' || ch == '/') && i - start >= 2 && word.at(i + 1).isLetter()) {
            pieces << word.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    pieces << word.mid(start);
    return pieces;
}

// A line of text without newlines as segments. Blanks at its end make a last segment with an
// empty piece.
QList<CSegment> segments(const QString& paragraph) {
    QList<CSegment> out;
    const qsizetype n = paragraph.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype blanks = i;
        while (i < n && paragraph.at(i) == ' ')
            ++i;
        const qsizetype start = i;
        while (i < n && paragraph.at(i) != ' ')
            ++i;
        const QStringList pieces = wordPieces(paragraph.mid(start, i - start));
        out << CSegment{paragraph.mid(blanks, start - blanks), pieces.front()};
        for (qsizetype k = 1; k < pieces.size(); ++k)
            out << CSegment{QString(), pieces.at(k)};
    }
    return out;
}

QStringList paragraphs(const QString& text) {
    QString plain = text;
    plain.remove('\r');
    return plain.split('\n');
}

// The last resort for a piece wider than the whole line: it breaks between characters, each
// line as full as it can be and at least one character long. What is left stays in `line`.
void breakBetweenCharacters(QString& line, QStringList& lines, int width, PrintFontRole role,
                            const CTextMeasurer& measurer) {
    while (line.size() > 1 && measurer.textWidth(role, line) > width) {
        qsizetype n = 1;
        while (n < line.size() && measurer.textWidth(role, line.left(n + 1)) <= width)
            ++n;
        lines << line.left(n);
        line = line.mid(n);
    }
}

// The page width a device leaves inside the margins, and what a cell adds to its text.
int printableWidth(const CPrintDevice& device, const CPrintOptions& options) {
    return device.widthPixels - device.toPixelsX(options.marginLeft) -
           device.toPixelsX(options.marginRight);
}
int cellExtraX(const CPrintDevice& device, const CPrintOptions& options) {
    return 2 * (device.toPixelsX(options.paddingX) + device.toPixelsX(options.spacingX));
}

bool meetsGoal(const std::vector<CColumnNeeds>& needs, const CPrintDevice& device,
               const CPrintOptions& options, PrintFitGoal goal) {
    const int extraX = cellExtraX(device, options);
    int total = 0;
    for (const CColumnNeeds& n : needs) {
        const int text = goal == PrintFitGoal::OneLine ? std::max(n.piece, n.line) : n.piece;
        total += std::max(n.titleWord, text) + extraX;
    }
    return total <= printableWidth(device, options);
}

CPrintFont smaller(CPrintFont font, int points) {
    if (font.pointSize > CPrintLayout::kSmallestPoints)
        font.pointSize = std::max(CPrintLayout::kSmallestPoints, font.pointSize - points);
    return font;
}

} // namespace

int CPrintDevice::toPixelsX(int tenths) const {
    return widthMM > 0 ? int(qint64(widthPixels) * tenths / (qint64(widthMM) * 10)) : 0;
}

int CPrintDevice::toPixelsY(int tenths) const {
    return heightMM > 0 ? int(qint64(heightPixels) * tenths / (qint64(heightMM) * 10)) : 0;
}

bool IsValuePiece(const QString& piece) {
    bool digit = false;
    for (const QChar ch : piece) {
        if (ch.isDigit())
            digit = true;
        else if (ch.isLetter() && !(ch.toLower() >= 'a' && ch.toLower() <= 'f'))
            return false;
    }
    return digit;
}

QStringList TextPieces(const QString& text) {
    QStringList pieces;
    for (const QString& paragraph : paragraphs(text)) {
        for (const CSegment& s : segments(paragraph)) {
            if (!s.piece.isEmpty())
                pieces << s.piece;
        }
    }
    return pieces;
}

QStringList BreakLines(const QString& text, int width, PrintFontRole role,
                       const CTextMeasurer& measurer) {
    if (!text.contains('\n') && !text.contains('\r') && measurer.textWidth(role, text) <= width)
        return {text};
    QStringList lines;
    for (const QString& paragraph : paragraphs(text)) {
        QString line;
        bool first = true;
        for (const CSegment& s : segments(paragraph)) {
            if (first) {
                // Blanks that begin the text are its own: they stay.
                line = s.lead + s.piece;
                first = false;
            } else {
                const QString joined = line + s.lead + s.piece;
                if (measurer.textWidth(role, joined) <= width) {
                    line = joined;
                } else if (!s.piece.isEmpty()) {
                    lines << line;
                    line = s.piece;
                }
            }
            breakBetweenCharacters(line, lines, width, role, measurer);
        }
        lines << line;
    }
    return lines;
}

std::vector<CColumnNeeds> CColumnNeeds::Measure(const CPrintTable& table,
                                                const CTextMeasurer& measurer) {
    const int columns = int(table.titles.size());
    std::vector<CColumnNeeds> needs(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        CColumnNeeds& n = needs[size_t(c)];
        for (const QString& word : TextPieces(table.titles.at(c)))
            n.titleWord = std::max(n.titleWord, measurer.textWidth(PrintFontRole::Header, word));
        for (const QStringList& row : table.rows) {
            const QString text = cellText(row.value(c));
            for (const QString& paragraph : paragraphs(text))
                n.line = std::max(n.line, measurer.textWidth(PrintFontRole::Body, paragraph));
            for (const QString& piece : TextPieces(text)) {
                const int width = measurer.textWidth(PrintFontRole::Body, piece);
                n.piece = std::max(n.piece, width);
                if (IsValuePiece(piece))
                    n.value = std::max(n.value, width);
            }
        }
    }
    return needs;
}

CPrintFit FitToPage(const CPrintTable& table, const CPrintDevice& device,
                    const CPrintOptions& options, const CMeasurerFor& measurerFor, bool mayTurn,
                    PrintFitGoal goal) {
    const CPrintFont header = options.effectiveHeaderFont();
    const CPrintFont body = options.effectiveBodyFont();
    // Only an upright page gains width by turning.
    const bool turn = mayTurn && device.widthPixels < device.heightPixels;
    CPrintFit fit;
    for (int less = 0;; ++less) {
        CPrintOptions o = options;
        o.headerFont = smaller(header, less);
        o.bodyFont = smaller(body, less);
        if (less > 0 && o.headerFont.pointSize == fit.options.headerFont.pointSize &&
            o.bodyFont.pointSize == fit.options.bodyFont.pointSize)
            break; // both fonts at their smallest
        const std::unique_ptr<CTextMeasurer> measurer = measurerFor(o);
        const CCachedMeasurer cached(*measurer);
        const std::vector<CColumnNeeds> needs = CColumnNeeds::Measure(table, cached);
        // The page as it is first, at the chosen fonts only; then turned, before any font is
        // made smaller.
        if (less == 0 && meetsGoal(needs, device, o, goal))
            return {false, 0, true, o, device};
        const CPrintDevice page = turn ? device.turned() : device;
        fit = {turn, less, false, o, page};
        if ((less > 0 || turn) && meetsGoal(needs, page, o, goal)) {
            fit.reached = true;
            return fit;
        }
    }
    return fit;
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

    // Widths: as wide as the widest cell set on one line within the page, never narrower
    // than the widest title word or cell piece.
    const CCachedMeasurer cached(measurer);
    const std::vector<CColumnNeeds> needs = CColumnNeeds::Measure(table, cached);
    l.minWidths.assign(size_t(columns), 0);
    l.valueWidths.assign(size_t(columns), 0);
    l.widths.assign(size_t(columns), 0);
    const int pageTextWidth = std::max(1, pageWidth - extraX);
    for (int c = 0; c < columns; ++c) {
        const CColumnNeeds& n = needs[size_t(c)];
        l.minWidths[size_t(c)] = std::max(n.titleWord, n.piece) + extraX;
        l.valueWidths[size_t(c)] = n.value + extraX;
        l.widths[size_t(c)] =
            std::max(l.minWidths[size_t(c)], std::min(n.line, pageTextWidth) + extraX);
    }

    // Too wide for the page: narrow every column in proportion, keeping every piece whole
    // while that is possible; then keeping only the values whole, titles and texts breaking
    // between characters; then scale once more without regard to anything.
    int total = sum(l.widths);
    const auto narrow = [&](const std::vector<int>& floors) {
        for (int pass = 0; pass < kFitPasses && total > pageWidth; ++pass) {
            for (int c = 0; c < columns; ++c)
                l.widths[size_t(c)] = std::max(
                    floors[size_t(c)], int(qint64(l.widths[size_t(c)]) * pageWidth / total));
            total = sum(l.widths);
        }
    };
    if (total > pageWidth && pageWidth > 0) {
        narrow(l.minWidths);
        narrow(l.valueWidths);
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
            BreakLines(table.titles.at(c), inner, PrintFontRole::Header, cached);
        l.headerHeight =
            std::max(l.headerHeight, int(l.m_headerLines[size_t(c)].size()) * headerLine + extraY);
    }
    l.rowHeights.assign(size_t(rows), 0);
    l.m_cellLines.resize(size_t(rows) * size_t(columns));
    for (int r = 0; r < rows; ++r) {
        int height = 0;
        for (int c = 0; c < columns; ++c) {
            const int inner = std::max(1, l.widths[size_t(c)] - extraX);
            QStringList lines =
                BreakLines(cellText(table.rows.at(r).value(c)), inner, PrintFontRole::Body, cached);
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
