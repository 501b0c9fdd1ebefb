#pragma once

#include "print/PrintOptions.h"
#include "print/PrintTable.h"
#include "print/TextMeasurer.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// The page as the device gives it: its size in pixels and in whole millimetres.
struct CPrintDevice {
    int widthPixels = 0, heightPixels = 0;
    int widthMM = 0, heightMM = 0;
    // The same page turned a quarter: width and height swapped.
    CPrintDevice turned() const { return {heightPixels, widthPixels, heightMM, widthMM}; }
    // Tenths of a millimetre in device pixels, per axis, truncated.
    int toPixelsX(int tenths) const;
    int toPixelsY(int tenths) const;
};

struct CPrintRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
};

// Breaks a text into lines none of which is wider than `width`. A line breaks at a blank
// (the blanks at the break are dropped) or after the ':' or '/' of a name such as the port
// IF-2:LNK-1:DSP-3 (see TextPieces); never inside a number, a time, an address or a word,
// unless such a piece alone is wider than `width`: only then is it broken between characters.
// A newline in the text always breaks. An empty text gives one empty line.
QStringList BreakLines(const QString& text, int width, PrintFontRole role,
                       const CTextMeasurer& measurer);

// The pieces of a text that a line never breaks inside, in order, without the blanks between
// them. A word made of digits and punctuation (a number, a time, an IP address, a port such as
// [1:8]; hex letters allowed) is one piece. A word with other letters breaks after ':' or '/'
// when at least two characters come before it and a letter follows: "IF-2:LNK-1:DSP-3" gives
// "IF-2:", "LNK-1:", "DSP-3", while "N/A" and "Serial0/0:15" stay whole.
QStringList TextPieces(const QString& text);
// Whether a piece is a value (a number, time or address): no letter beyond the hex digits and
// at least one digit. Values are the last thing the layout breaks.
bool IsValuePiece(const QString& piece);

// What each column of a table needs, in device pixels of text (padding and spacing not
// included): the widest word of its title, the widest piece of its cells, the widest of those
// pieces that are values, and its widest cell set on one line.
struct CColumnNeeds {
    int titleWord = 0;
    int piece = 0;
    int value = 0;
    int line = 0;
    static std::vector<CColumnNeeds> Measure(const CPrintTable& table,
                                             const CTextMeasurer& measurer);
};

// How much of a table a page must hold whole.
enum class PrintFitGoal {
    WholePieces, // no number, time, address or word broken; texts may wrap at blanks
    OneLine,     // every cell on one line (titles may still wrap at their blanks)
};

// The page and fonts a table is set in when it is made to fit.
struct CPrintFit {
    bool turned = false;  // the page was turned: portrait to landscape
    int pointsLess = 0;   // both fonts were made this many points smaller (none below 6)
    bool reached = false; // the goal was met; false: the last resort was taken
    CPrintOptions options;
    CPrintDevice device;
};

// Measures texts in the fonts of the given options, on the device of the job.
using CMeasurerFor = std::function<std::unique_ptr<CTextMeasurer>(const CPrintOptions&)>;

// Chooses the page and the fonts for a table: as given when the goal is met that way; else,
// when mayTurn and the page is upright, the page turned to landscape; else the fonts (title
// and body alike) one point smaller at a time, down to 6 points (a font chosen smaller stays
// as it is), on the turned page when it may turn, until the goal is met. When not even the
// smallest fonts meet it, the smallest are used and the layout wraps what it must.
CPrintFit FitToPage(const CPrintTable& table, const CPrintDevice& device,
                    const CPrintOptions& options, const CMeasurerFor& measurerFor, bool mayTurn,
                    PrintFitGoal goal);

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
    // The smallest font the fitting makes, in points.
    static constexpr int kSmallestPoints = 6;

    int spacingX = 0, spacingY = 0, paddingX = 0, paddingY = 0, lineWidth = 0;
    CPrintRect printable; // inside the margins
    CPrintRect tableArea; // inside the margins and the reserved bands
    // Per column, padding and spacing included: the widest title word or cell piece, which
    // the column keeps while the page allows; and the widest value, which it keeps while
    // the page allows at all, texts giving way first.
    std::vector<int> minWidths;
    std::vector<int> valueWidths;
    std::vector<int> widths; // final column widths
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
