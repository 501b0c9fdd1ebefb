#pragma once

#include "view/SessionList.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reports of a session list and of a collection run. The renderings build the bytes of a
// report in memory (the command line prints them); the writers put the same bytes into files.
// Text reports end their lines with CR LF and are UTF-8.

// Text export of the list: a "Recorded: " line with the given time text, the header line
// and one line per row (every field followed by ";"), then an empty line.
QByteArray TextReport(const CSessionList& list, const QString& recorded);

// HTML export of the list. The opening and closing come from Header.htm and Footer.htm in
// the program directory when they can be read (their lines run together), else built in.
// The total is the session table's row count, which folding can make larger than the list.
// Header and cell texts are HTML-escaped.
// chartImage: a chart image beside the page, shown under the table; none when empty.
QByteArray HtmlReport(const CSessionList& list, int tableRowCount, const QString& recorded,
                      const QString& chartImage = QString());

// The list as RFC 4180 CSV: the header row, then one record per row, CR LF after each.
QByteArray CsvReport(const CSessionList& list);

// The list as JSON: {"columns": [...], "rows": [{"cells": [...], "icon": n, "mark": "..."}]}.
QByteArray JsonReport(const CSessionList& list);
// What a row's icon stands for in the JSON report ("ordinary", "multiple-logins", ...).
QString IconMark(int icon);

// Writes the text export with the current time, truncating the file when overwrite is
// non-zero, else appending. Returns 1 when written; the caller mails the file after that.
// A file that cannot be written is reported to the user (with the file and the reason, also
// left in error) and gives 0.
int CreateReport(const CSessionList& list, const QString& fileName, int overwrite,
                 QString* error = nullptr);

// Writes the HTML export with the current time, always truncating. Returns 1 when written;
// the caller mails the file after that. A file that cannot be written is reported and gives 0.
int DumpHtml(const CSessionList& list, const QString& fileName, int tableRowCount,
             QString* error = nullptr);

// One line of the statistics log: the time text, "unit;count;" per finished unit,
// "Total;" and the table's row count, CR LF.
// Units whose tables were not read whole follow the total as ";Incomplete;unit".
QString StatLogLine(const QString& time, const QStringList& statUnit, const QStringList& statCount,
                    int total, const QStringList& incomplete = {});
// The day's statistics file: the day suffix goes in front of the last "." of the file part
// of the name (after the last "/" or "\"), or at the end when that part has none.
QString StatLogFileName(const QString& fileName, const QString& daySuffix);
// Appends the run's line to the day's statistics file derived from fileName, whole or not at
// all. No message box; returns 1 when the line was written, else 0 with the reason in error.
int DumpStatLog(const QString& fileName, const QStringList& statUnit, const QStringList& statCount,
                int total, QString* error = nullptr, const QStringList& incomplete = {});

// The numbered text export file name: the counter's decimal text goes in front of the last
// "." of the file part of baseName, or at the end when it has none ("Quorvia.txt", 2 gives
// "Quorvia2.txt").
QString NumberedFileName(const QString& baseName, int fileCounter);
