#pragma once

#include <QString>

struct CPrintSettings;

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
