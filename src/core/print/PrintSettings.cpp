/*
 * Copies the printer settings between the settings store and a plain struct, one key per field in
 * each direction. Loading and saving list the same fifteen keys in the same order, so a field
 * added to the struct needs a line in both, or its value is lost between runs. Nothing is clamped
 * or checked here.
 */
#include "print/PrintSettings.h"

#include "app/SettingsStore.h"

// Overwrites every field, so the initializers in the struct (margins 200, line width 5) count only
// for an object built without this call.
CPrintSettings CPrintSettings::load() {
    CPrintSettings s;
    s.headerFont = Value(Setting::PrinterHeaderFont);
    s.footerFont = Value(Setting::PrinterFooterFont);
    s.bodyFont = Value(Setting::PrinterBodyFont);
    s.headerSize = Value(Setting::PrinterHeaderSize);
    s.footerSize = Value(Setting::PrinterFooterSize);
    s.bodySize = Value(Setting::PrinterBodySize);
    s.left = Value(Setting::PrinterLeft);
    s.top = Value(Setting::PrinterTop);
    s.right = Value(Setting::PrinterRight);
    s.bottom = Value(Setting::PrinterBottom);
    s.xPadding = Value(Setting::PrinterXPadding);
    s.yPadding = Value(Setting::PrinterYPadding);
    s.xSpacing = Value(Setting::PrinterXSpacing);
    s.ySpacing = Value(Setting::PrinterYSpacing);
    s.lineWidth = Value(Setting::PrinterLineWidth);
    return s;
}

void CPrintSettings::save() const {
    Store(Setting::PrinterHeaderFont, headerFont);
    Store(Setting::PrinterFooterFont, footerFont);
    Store(Setting::PrinterBodyFont, bodyFont);
    Store(Setting::PrinterHeaderSize, headerSize);
    Store(Setting::PrinterFooterSize, footerSize);
    Store(Setting::PrinterBodySize, bodySize);
    Store(Setting::PrinterLeft, left);
    Store(Setting::PrinterTop, top);
    Store(Setting::PrinterRight, right);
    Store(Setting::PrinterBottom, bottom);
    Store(Setting::PrinterXPadding, xPadding);
    Store(Setting::PrinterYPadding, yPadding);
    Store(Setting::PrinterXSpacing, xSpacing);
    Store(Setting::PrinterYSpacing, ySpacing);
    Store(Setting::PrinterLineWidth, lineWidth);
}
