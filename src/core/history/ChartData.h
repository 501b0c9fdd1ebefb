#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QString>
#include <QStringList>

#include "history/HistoryStore.h"

class CQuorviaDoc;

// A line over time as stretches without a break: each point is (milliseconds since the epoch,
// value), in time order. Between two stretches the value is not known (the unit was not read,
// or, for a group, one of its units was not), which a chart shows as a gap, never as zero.
using CChartLine = QList<QList<QPointF>>;

// The sessions of one unit, or of a group, over a window of time, and the ports it says it has
// where it says so (the busy ports are its sessions).
struct CChartSeries {
    QString name;
    CChartLine sessions;
    CChartLine ports;

    bool isEmpty() const { return sessions.isEmpty(); }
};

// The windows of time a chart offers.
enum class ChartSpan { Hour, Day, Week };

// The sessions over a window of time per unit and, for more than one unit, for them all: the
// group's count at each poll time is the sum over its units of each unit's last count read at
// or before that time (units polled at other times are carried forward), and a gap while any
// unit is not known.
struct CChartData {
    QDateTime from, to;
    QList<CChartSeries> units; // the units that have a read poll in the window, in the order asked
    CChartSeries group;        // empty unless two or more units have

    bool isEmpty() const { return units.isEmpty(); }
    // The highest count or port number anywhere, for the scale.
    double maxValue() const;

    // Builds the chart from each unit's points (in any order; those outside [from, to] are
    // left out). groupName names the group's line ("All units" when empty).
    static CChartData Build(const QStringList& units,
                            const QMap<QString, QList<CHistoryPoint>>& points,
                            const QDateTime& from, const QDateTime& to,
                            const QString& groupName = QString());
};

// The start of a window of the given span that ends at `to`.
QDateTime ChartSpanStart(ChartSpan span, const QDateTime& to);
// "Last hour", "Last day", "Last week".
QString ChartSpanText(ChartSpan span);

// The title of a chart of the subject (a unit, a group, a window's title) over the span.
QString ChartTitle(const QString& subject, ChartSpan span);

// The units of a session window as the history names them: a group's polled units (their
// aliases, else their hosts) or, before the group was polled, its units in the groups file;
// a single unit's host. Takes the document's table lock.
QStringList ChartUnits(const CQuorviaDoc& doc);
// The name of the group's line: the group run, or empty.
QString ChartGroupName(const CQuorviaDoc& doc);

// Reads the units' counts over [from, to] from the history the configuration names and builds
// the chart. A history that does not exist yet is not made: the chart is empty. Opens its own
// connection, so it may run on any thread. Empty, with the reason in error, when the history
// cannot be read.
CChartData LoadChart(const CHistoryConfig& config, const QStringList& units,
                     const QString& groupName, const QDateTime& from, const QDateTime& to,
                     QString* error = nullptr);

// The chart image beside an HTML file: its base name and "-chart.png", in the same folder.
QString ChartImageFile(const QString& htmlFile);
// Writes the chart of the window's units over the last day beside the HTML file, when the
// history holds anything for them: the image's file name (without its folder, as the page
// names it), else empty. Empty, with the reason in error, when the history cannot be read or
// the image not written. Without a painter nothing is read or written.
QString WriteChartBeside(const CQuorviaDoc& doc, const QString& htmlFile, const QString& title,
                         QString* error = nullptr);
// The same in two steps, so that the reading and painting may run on another thread: the
// image of the units' last day (empty when the history holds nothing of them, or cannot be
// read: then with the reason in error), and writing a given image beside the HTML file (its
// file name; empty for an empty image or, with the reason, when it cannot be written).
QByteArray MakeChartPng(const CHistoryConfig& config, const QStringList& units,
                        const QString& groupName, const QString& title, QString* error = nullptr);
QString WriteChartPngBeside(const QString& htmlFile, const QByteArray& png,
                            QString* error = nullptr);

// The chart painted as a PNG image of ChartPngSize(). The painting needs QtGui, which the core
// does not link: the programs that can paint set the painter at start; without one no image is
// made (an empty result).
using ChartPngPainterFn = QByteArray (*)(const CChartData& chart, const QString& title);
void SetChartPngPainter(ChartPngPainterFn painter);
QByteArray ChartPng(const CChartData& chart, const QString& title);
constexpr int kChartPngWidth = 960;
constexpr int kChartPngHeight = 480;
