/*
 * Carries the refresh options between a settings section, this struct and the document. Read and
 * Write use the same keys, so a new option has to go into both, and into ApplyTo when the document
 * needs it. The struct holds file names as they were stored; only ApplyTo turns them into paths.
 */
#include "view/RefreshOptions.h"

#include "app/SettingsStore.h"
#include "document/QuorviaDoc.h"
#include "hangup/NotifyMail.h"

CRefreshOptions CRefreshOptions::Read(const QString& section) {
    CRefreshOptions o;
    // An empty stored name gives way to the fallback: an empty log file name reads as
    // "Quorvia.log", and writing these options back then stores that name in the section.
    const auto text = [&](TextSetting key, const char* fallback) {
        const QString v = Stored(section, key);
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    };
    o.autoRefreshSecs = Value(section, Setting::RefreshAutoRefreshSecs);
    o.htmlFileName = text(Setting::RefreshHTMLFileName, "Quorvia.htm");
    o.textFileName = text(Setting::RefreshTextFileName, "Quorvia.txt");
    o.logFileName = text(Setting::RefreshLogFileName, "Quorvia.log");
    o.ckHtml = Value(section, Setting::RefreshCKHtml);
    o.ckText = Value(section, Setting::RefreshCKText);
    o.ckLog = Value(section, Setting::RefreshCKLog);
    o.incLogs = Value(section, Setting::RefreshIncLogs);
    o.overwrite = Value(section, Setting::RefreshOverwrite);
    o.autoHangup = Value(section, Setting::RefreshAutoHangup);
    o.emailText = Value(section, Setting::RefreshEmailText);
    o.emailHtml = Value(section, Setting::RefreshEmailHTML);
    o.sesLimit = Value(section, Setting::RefreshSesLimit);
    return o;
}

void CRefreshOptions::Write(const QString& section) const {
    Store(section, Setting::RefreshAutoRefreshSecs, autoRefreshSecs);
    Store(section, Setting::RefreshHTMLFileName, htmlFileName);
    Store(section, Setting::RefreshTextFileName, textFileName);
    Store(section, Setting::RefreshLogFileName, logFileName);
    Store(section, Setting::RefreshCKHtml, ckHtml);
    Store(section, Setting::RefreshCKText, ckText);
    Store(section, Setting::RefreshCKLog, ckLog);
    Store(section, Setting::RefreshIncLogs, incLogs);
    Store(section, Setting::RefreshOverwrite, overwrite);
    Store(section, Setting::RefreshAutoHangup, autoHangup);
    Store(section, Setting::RefreshEmailText, emailText);
    Store(section, Setting::RefreshEmailHTML, emailHtml);
    Store(section, Setting::RefreshSesLimit, sesLimit);
}

// Overwrites the document's names and switches with the ones held here, so a numbered text file
// name reached by earlier exports is lost. incLogs is not copied, as CRefreshExports::Write takes
// it as an argument.
void CRefreshOptions::ApplyTo(CQuorviaDoc& doc) const {
    doc.m_nAutoRefreshSecs = autoRefreshSecs;
    // The path is made here and not in Read, so that a later Write keeps the plain name in the
    // section.
    doc.m_strTextFileName = ProgramFilePath(textFileName);
    doc.m_strHtmlFileName = ProgramFilePath(htmlFileName);
    doc.m_strLogFileName = ProgramFilePath(logFileName);
    doc.m_bOverwrite = overwrite;
    doc.m_bCKHtml = ckHtml;
    doc.m_bCKText = ckText;
    doc.m_bCKLog = ckLog;
    doc.m_bEmailText = emailText;
    doc.m_bEmailHTML = emailHtml;
    doc.m_bAutoHangup = autoHangup;
    doc.m_nSesLimit = sesLimit;
}
