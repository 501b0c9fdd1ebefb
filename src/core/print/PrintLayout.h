#pragma once

#include "PrintOptions.h"
#include "PrintTable.h"
#include "TextMeasurer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The page as the device gives it: its size in pixels and in whole millimetres.
struct CPrintDevice {
    int widthPixels = 0, heightPixels = 0;
    int widthMM = 0, heightMM = 0;
    // Tenths of a millimetre in device pixels, per axis, truncated.
    int toPixelsX(int tenths) const;
    int toPixelsY(int tenths) const;
};

struct CPrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Breaks a text into lines none of which is wider than `width`: a line that grows too wide
// breaks at its last blank when the rest from there fits, else before the character that
// did not fit. A newline in the text always breaks. An empty text gives one empty line.
QStringList BreakLines(const QString& text, int width, PrintFontRole role,
                       const CTextMeasurer& measurer);

// The layout of one print job: the geometry in device pixels, column widths, row heights and
// where each page starts. Computed once at the start of a job; the painter only draws it.
class CPrintLayout {
public:
    // Lays out the table for the device. reserveTop and reserveBottom (pixels) keep bands
    // inside the margins free for a title and page numbers; the plain print keeps none.
    static CPrintLayout Compute(const CPrintTable& table, const CPrintDevice& device,
                                const CPrintOptions& options, const CTextMeasurer& measurer,
                                int reserveTop = 0, int reserveBottom = 0);

    // Rounds of narrowing towards the page width before the final proportional scaling.
    static constexpr int kFitPasses = 50;

    int spacingX = 0, spacingY = 0, paddingX = 0, paddingY = 0, lineWidth = 0;
    CPrintRect printable;       // inside the margins
    CPrintRect tableArea;       // inside the margins and the reserved bands
    std::vector<int> minWidths; // widest header word of each column, padding included
    std::vector<int> widths;    // final column widths
    int headerHeight = 0;
    std::vector<int> rowHeights;
    // The first row of every page, then the row count.
    std::vector<int> pageStarts;

    int columnCount() const { return int(widths.size()); }
    int rowCount() const { return int(rowHeights.size()); }
    int pageCount() const { return int(pageStarts.size()) - 1; }
    int totalWidth() const;
    // The wrapped lines of a header title and of a body cell (an empty cell is one blank).
    const QStringList& headerLines(int column) const { return m_headerLines.at(column); }
    const QStringList& cellLines(int row, int column) const {
        return m_cellLines.at(size_t(row) * widths.size() + size_t(column));
    }
    bool headerEveryPage = true;
    // Whether a page (from 0) starts with the header row.
    bool pageHasHeader(int page) const { return page == 0 || headerEveryPage; }

private:
    std::vector<QStringList> m_headerLines;
    std::vector<QStringList> m_cellLines; // row by row
};
