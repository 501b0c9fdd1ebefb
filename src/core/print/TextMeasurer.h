#pragma once

#include <QString>

// Which of the two fonts of a printed table a text is set in.
enum class PrintFontRole { Header, Body };

// How wide a text is on the device that prints it. The layout knows nothing else about the
// device: the painter answers from the printer's font metrics, the tests from fixed widths.
class CTextMeasurer {
public:
    virtual ~CTextMeasurer() = default;
    // Width in device pixels of the text set on one line.
    virtual int textWidth(PrintFontRole role, const QString& text) const = 0;
    // Height in device pixels of one line of text, line spacing included.
    virtual int lineHeight(PrintFontRole role) const = 0;
};
