#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CSessionList;
struct CChartData;
struct CPrintSettings;

enum class PdfPageSize { A4, Letter };

// How a report's page is turned. Fit: upright when every cell fits on one line; else
// sideways; else sideways with both fonts made smaller, a point at a time down to 6 points,
// until every cell fits on one line; only then do cells wrap (at blanks, and after the ':' or
// '/' of a port name; never inside a number, time, address or word). Portrait and Landscape:
// the page as asked, the fonts made smaller (as above) only where a number, time, address or
// word would otherwise break.
enum class PdfOrientation { Fit, Portrait, Landscape };

// "A4" or "Letter", without regard to case.
std::optional<PdfPageSize> PdfPageSizeFromText(const QString& text);

// The list as a PDF document: the printed table with the "Printer" settings on pages of the
// given size, turned as `orientation` says, a title line on every page and the page
// numbers; with a chart that holds anything, one more page (sideways) with the chart under
// chartTitle. Needs a QGuiApplication (the fonts). Empty, with the reason in error, when the
// document cannot be made.
QByteArray PdfReport(const CSessionList& list, const CPrintSettings& settings, PdfPageSize size,
                     const QString& title, QString* error = nullptr,
                     PdfOrientation orientation = PdfOrientation::Fit,
                     const CChartData* chart = nullptr, const QString& chartTitle = QString());
