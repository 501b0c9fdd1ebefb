/*
 * Writes the exports due after a refresh and then mails those that were written. Write takes the
 * HTML page first and the text file second, noting a success as a file name and a failure as a
 * line in problems; one failing does not stop the other. Mail goes by the names noted, so it needs
 * the object that Write returned.
 */
#include "view/RefreshExports.h"

#include "app/LocalTime.h"
#include "view/Reports.h"
#include "view/SessionList.h"

#include "app/FileTarget.h"
#include "document/QuorviaDoc.h"
#include "hangup/NotifyMail.h"
#include "history/ChartData.h"

CRefreshExports CRefreshExports::Write(const CSessionList& list, CQuorviaDoc& doc,
                                       const QString& textBaseName, int incLogs,
                                       const QByteArray* chartPng) {
    CRefreshExports out;
    // Taken once, so that both reports carry the same time.
    const QString now = GetTime(0);
    QString why;
    if (doc.m_bCKHtml) {
        // The chart of the last day goes beside the page when the history has anything of
        // these units; the page shows it.
        QString chartWhy;
        const QString chart =
            chartPng ? WriteChartPngBeside(doc.m_strHtmlFileName, *chartPng, &chartWhy)
                     : WriteChartBeside(doc, doc.m_strHtmlFileName, doc.m_strTitle, &chartWhy);
        // A chart that fails is only noted; the page is still written below.
        if (!chartWhy.isEmpty())
            out.problems << QStringLiteral("Unable to write the chart beside the HTML export ") +
                                chartWhy;
        if (CFileTarget::write(doc.m_strHtmlFileName, HtmlReport(list, doc.rowCount(), now, chart),
                               &why))
            out.htmlFile = doc.m_strHtmlFileName;
        else
            out.problems << QStringLiteral("Unable to write the HTML export ") + why;
    }
    if (doc.m_bCKText) {
        const QByteArray bytes = TextReport(list, now);
        const bool written = doc.m_bOverwrite
                                 ? CFileTarget::write(doc.m_strTextFileName, bytes, &why)
                                 : CFileTarget::append(doc.m_strTextFileName, bytes, &why);
        if (written) {
            // Noted before the document's name moves on below, so that Mail sends the file just
            // written and not the next one.
            out.textFile = doc.m_strTextFileName;
            // The number moves on only past a file that exists, so a failed export leaves
            // no gap in the series.
            if (incLogs) {
                // With the counter at 2 and "Quorvia.txt" as base, the next export goes to
                // "Quorvia2.txt" and the counter becomes 3. Building on the current name instead
                // of the base would pile up digits, as in "Quorvia23.txt".
                doc.m_strTextFileName = NumberedFileName(textBaseName, doc.m_nFileCounter);
                ++doc.m_nFileCounter;
            }
        } else {
            out.problems << QStringLiteral("Unable to write the text export ") + why;
        }
    }
    return out;
}

QStringList CRefreshExports::Mail(bool mailHtml, bool mailText, const QString& title) const {
    QStringList problems;
    if (mailHtml && !htmlFile.isEmpty() && !MailExport(ExportHtml, htmlFile, title))
        problems << QStringLiteral("Unable to mail the HTML export ") + htmlFile;
    if (mailText && !textFile.isEmpty() && !MailExport(ExportText, textFile, title))
        problems << QStringLiteral("Unable to mail the text export ") + textFile;
    return problems;
}
