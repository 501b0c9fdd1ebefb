#pragma once

#include "TextMeasurer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class CSessionList;
struct CPrintSettings;

enum class PrintAlign { Left, Center, Right };

// A colour of the printed table.
struct CPrintColour {
    int red = 0, green = 0, blue = 0;
    // The grey a one-colour printer shows for it: 30% red, 59% green, 11% blue, truncated.
    CPrintColour grey() const;
    bool operator==(const CPrintColour&) const = default;
};

// A font of the printed table; an empty face means none was chosen.
struct CPrintFont {
    QString face;
    int pointSize = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    bool isSet() const { return !face.isEmpty(); }
};

// What a printed table looks like, as the session window keeps it between print jobs.
// Lengths are in tenths of a millimetre.
struct CPrintOptions {
    int spacingX = 0, spacingY = 0;
    int paddingX = 10, paddingY = 10;
    int lineWidth = 5; // 0: no grid
    int marginLeft = 200, marginTop = 200, marginRight = 200, marginBottom = 200;
    bool headerEveryPage = true;
    CPrintFont headerFont; // none: a 14 point bold serif face
    CPrintFont bodyFont;   // none: a 12 point serif face

    CPrintColour headerText{255, 255, 255};
    CPrintColour headerBackground{0, 0, 127};
    CPrintColour gridLine{0, 0, 127};
    CPrintColour bodyText{0, 0, 0};
    CPrintColour bodyBackground{255, 255, 255};

    // The layout the print commands set from the "Printer" settings: margins, spacing,
    // padding, line width and both fonts (face and size, not bold), the header on every page.
    static CPrintOptions fromSettings(const CPrintSettings& settings);
    // The fonts a print job uses when none was chosen.
    CPrintFont effectiveHeaderFont() const;
    CPrintFont effectiveBodyFont() const;
};

// The page as the device gives it: its size in pixels and in whole millimetres.
struct CPrintDevice {
    int widthPixels = 0, heightPixels = 0;
    int widthMM = 0, heightMM = 0;
    // Tenths of a millimetre in device pixels, per axis, truncated.
    int toPixelsX(int tenths) const;
    int toPixelsY(int tenths) const;
};

// What is printed: the list's header titles with their alignment and its rows of cells.
struct CPrintTable {
    QStringList titles;
    QList<PrintAlign> aligns; // per column; a missing entry is left-aligned
    QList<QStringList> rows;  // a short row has empty cells
    PrintAlign align(int column) const {
        return column < aligns.size() ? aligns.at(column) : PrintAlign::Left;
    }
    // The session list as the window shows it: the first column left-aligned, the others
    // centred.
    static CPrintTable fromList(const CSessionList& list);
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
