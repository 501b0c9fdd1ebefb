#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CSessionList;
struct CPrintSettings;

enum class PdfPageSize { A4, Letter };

// "A4" or "Letter", without regard to case.
std::optional<PdfPageSize> PdfPageSizeFromText(const QString& text);

// The list as a PDF document: the printed table with the "Printer" settings on pages of the
// given size (turned sideways when landscape), a title line on every page and the page
// numbers. Needs a QGuiApplication (the fonts). Empty, with the reason in error, when the
// document cannot be made.
QByteArray PdfReport(const CSessionList& list, const CPrintSettings& settings, PdfPageSize size,
                     const QString& title, QString* error = nullptr, bool landscape = false);
