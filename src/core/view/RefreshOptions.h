#pragma once

#include <QString>

class CQuorviaDoc;

// The options of a window's automatic refresh, kept in a settings section: "Refresh" for
// the refresh command, a start-up group's own section for that group. The watcher of the
// command line reads the same sections.
struct CRefreshOptions {
    int autoRefreshSecs = 30;
    QString htmlFileName, textFileName, logFileName;
    int ckHtml = 0, ckText = 0, ckLog = 0, incLogs = 0, overwrite = 1, autoHangup = 0,
        emailText = 0, emailHtml = 0, sesLimit = 0;

    // The section's values as the dialog shows them (empty file names take their defaults).
    static CRefreshOptions Read(const QString& section);
    void Write(const QString& section) const;
    // Copies the options into the document's refresh settings. A file named without a
    // folder is written in the program directory, wherever the program was started from.
    void ApplyTo(CQuorviaDoc& doc) const;
};
