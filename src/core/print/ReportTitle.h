#pragma once

#include <QString>

// The lines a PDF report carries around the table: what was polled, when, and how many
// sessions it had; and the page number.
QString ReportTitleLine(const QString& unitOrGroup, const QString& recorded, int sessions);
QString PageNumberText(int page, int pageCount); // page counts from 1
// A moment (seconds since the epoch) as the reports write the time of a poll, local time.
QString RecordedText(qint64 secondsSinceEpoch);
