#pragma once

#include "print/TextMeasurer.h"

#include <QFont>
#include <QFontMetrics>

class QPaintDevice;

// Measures texts with the fonts of a print job as the printing device sets them.
class CFontMeasurer : public CTextMeasurer {
public:
    CFontMeasurer(const QFont& header, const QFont& body, QPaintDevice* device);
    int textWidth(PrintFontRole role, const QString& text) const override;
    int lineHeight(PrintFontRole role) const override;

private:
    QFontMetrics m_header, m_body;
};
