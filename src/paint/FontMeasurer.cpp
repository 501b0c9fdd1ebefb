/*
 * Answers the layout's questions from font metrics bound to the device, so widths and heights come
 * out in that device's own pixels.
 */
#include "paint/FontMeasurer.h"

CFontMeasurer::CFontMeasurer(const QFont& header, const QFont& body, QPaintDevice* device)
    : m_header(header, device), m_body(body, device) {}

int CFontMeasurer::textWidth(PrintFontRole role, const QString& text) const {
    return (role == PrintFontRole::Header ? m_header : m_body).horizontalAdvance(text);
}

int CFontMeasurer::lineHeight(PrintFontRole role) const {
    return (role == PrintFontRole::Header ? m_header : m_body).lineSpacing();
}
