#pragma once

#include "print/PrintLayout.h"

#include <QString>

struct CChartData;
class CSessionList;
class QPrinter;
class QWidget;

// Printing a session list on the desktop: the program's printer, the print, print preview
// and print setup commands, and the PDF export of a window.
class CListPrinter {
public:
    // The printer every window prints on, as Print Setup and the print dialog leave it; kept
    // while the program runs. It hands the whole sheet to the job: the margins are the
    // table's own.
    static QPrinter& printer();

    // Print Setup: paper and orientation of the program's printer.
    static void OnFilePrintSetup(QWidget* parent);
    // Print: "Printer Setup" first; Continue goes on to the printer dialog and prints, Print
    // Preview opens the preview instead, Cancel ends it.
    static void OnFilePrint(QWidget* parent, const CSessionList& list);
    // Print Preview with the stored "Printer" settings.
    static void OnFilePrintPreview(QWidget* parent, const CSessionList& list);

    // Prints the list on an open printer (or the preview's), pages as the printer's range
    // asks. 1 when every page was drawn, 0 after telling the user why not.
    static int PrintList(QPrinter& printer, const CSessionList& list, const CPrintOptions& options,
                         bool preview);
    // A printer that shows only black and white gets greys.
    static bool IsMonochrome(const QPrinter& printer);

    // To PDF...: writes the list with the "Printer" settings on the paper of Print Setup (A4
    // or Letter, upright or sideways), with a title line and page numbers. The file is replaced
    // whole or not at all. 1 when written, else 0 after telling the user.
    // With a chart that holds anything, the report has one more page with it.
    static int ExportPdf(const CSessionList& list, const QString& fileName, const QString& title,
                         const CChartData* chart = nullptr, const QString& chartTitle = QString());
};
