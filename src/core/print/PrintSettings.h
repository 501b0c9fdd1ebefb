#pragma once

#include <QString>

// The "Printer" section of the settings: fonts, margins and cell geometry of a printed list.
// Lengths are in tenths of a millimetre. This is the only place that reads or writes the
// section; the dialog, the print commands and the PDF report all go through it.
struct CPrintSettings {
    QString headerFont; // the stored face; empty reads as the default face
    QString footerFont; // carried through unchanged: nothing prints a footer
    QString bodyFont;
    int headerSize = 8;
    int footerSize = 6;
    int bodySize = 6;
    int left = 200, top = 200, right = 200, bottom = 200;
    int xPadding = 10, yPadding = 10;
    int xSpacing = 1, ySpacing = 1;
    int lineWidth = 5; // 0: no grid

    // Reads every key with its default; an empty face reads as the default face.
    static CPrintSettings load();
    // Writes all fifteen keys.
    void save() const;

    bool operator==(const CPrintSettings&) const = default;
};
