#pragma once

#include "paint/FontMeasurer.h"

#include "print/PrintLayout.h"

#include <QFont>
#include <QString>

class QPaintDevice;
class QPainter;

// One print job of a list: lays the table out for the device when made, then paints it
// page by page. The same job serves the printer, the preview and the PDF report; a report
// adds a title line above the table and page numbers below it.
class CListPainter {
public:
    struct Extras {
        QString title;            // empty: no title line
        bool pageNumbers = false; // "Page n of m" under the table
    };

    // device: what the pages are painted on, for its size and resolution. preview: colours
    // stay as they are; otherwise a one-colour device (monochrome) prints greys.
    CListPainter(const CPrintTable& table, const CPrintOptions& options, QPaintDevice* device,
                 bool preview, bool monochrome, const Extras& extras);
    CListPainter(const CPrintTable& table, const CPrintOptions& options, QPaintDevice* device,
                 bool preview, bool monochrome)
        : CListPainter(table, options, device, preview, monochrome, Extras()) {}

    int pageCount() const { return m_layout.pageCount(); }
    const CPrintLayout& layout() const { return m_layout; }
    const QFont& headerFont() const { return m_header; }
    const QFont& bodyFont() const { return m_body; }

    // Paints page `page` (from 0) with the painter, which is open on the job's device.
    void paintPage(QPainter& painter, int page) const;
    // Paints pages first to last (from 0, within the job), starting a new page on the device
    // between them. False when the device refuses a new page.
    bool paintPages(QPainter& painter, int first, int last) const;
    bool paintAll(QPainter& painter) const { return paintPages(painter, 0, pageCount() - 1); }

    // The page and fonts for the table on this device: the options as given when the goal is
    // met that way, else the page turned (when it may turn) and the fonts made smaller.
    static CPrintFit Fit(const CPrintTable& table, const CPrintOptions& options,
                         QPaintDevice* device, bool mayTurn, PrintFitGoal goal);

    // The printer font of a face and size, the face as this machine has it.
    static QFont makeFont(const CPrintFont& font);
    // The colour as the job's device shows it.
    QColor colour(const CPrintColour& c) const;
    // The size of the device as the layout sees it.
    static CPrintDevice deviceOf(QPaintDevice* device);

private:
    void paintCell(QPainter& painter, int x, int y, int width, int height, const QStringList& lines,
                   PrintAlign align, PrintFontRole role) const;

    CPrintOptions m_options;
    QList<PrintAlign> m_aligns;
    QFont m_header, m_body, m_extras;
    CPrintLayout m_layout;
    Extras m_extrasText;
    bool m_bPreview;
    bool m_bMonochrome;
    int m_nHeaderLine = 0, m_nBodyLine = 0, m_nExtrasLine = 0, m_nBandGap = 0;
};
