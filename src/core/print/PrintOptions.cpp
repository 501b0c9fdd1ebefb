/*
 * Builds print options from stored settings, and picks fallback fonts only when asked, so the
 * options themselves still show that none was chosen.
 */
#include "print/PrintOptions.h"

#include "print/PrintSettings.h"

CPrintColour CPrintColour::grey() const {
    // The weights add up to 100, so 0 to 255 stays in range; {0, 0, 127} gives 1397 / 100 = 13.
    const int g = (30 * red + 59 * green + 11 * blue) / 100;
    return {g, g, g};
}

CPrintOptions CPrintOptions::fromSettings(const CPrintSettings& s) {
    CPrintOptions o;
    o.headerEveryPage = true;
    o.marginLeft = s.left;
    o.marginTop = s.top;
    o.marginRight = s.right;
    o.marginBottom = s.bottom;
    // With an empty face the size is ignored too: effectiveHeaderFont() then returns its own 14
    // points.
    o.headerFont = {s.headerFont, s.headerSize};
    o.bodyFont = {s.bodyFont, s.bodySize};
    o.spacingX = s.xSpacing;
    o.spacingY = s.ySpacing;
    o.paddingX = s.xPadding;
    o.paddingY = s.yPadding;
    o.lineWidth = s.lineWidth;
    return o;
}

CPrintFont CPrintOptions::effectiveHeaderFont() const {
    if (headerFont.isSet())
        return headerFont;
    CPrintFont f{QStringLiteral("Times New Roman"), 14};
    f.bold = true;
    return f;
}

CPrintFont CPrintOptions::effectiveBodyFont() const {
    return bodyFont.isSet() ? bodyFont : CPrintFont{QStringLiteral("Times New Roman"), 12};
}
