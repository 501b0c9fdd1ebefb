#pragma once

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;
struct CChartData;

// The chart of sessions over time painted with QPainter alone, for the exports that have no
// widgets: the PNG beside the HTML export and the chart page of the PDF report. (The window's
// chart is a Qt Charts view, which needs a widget application; the command line has none.)
// A title line at the top, the legend below the plot, the time along the bottom and the count
// at the left; each unit in its colour, the group in black, a dashed line in the same colour
// for the ports a unit says it has, and gaps left open.
void PaintSessionChart(QPainter& painter, const QRectF& area, const CChartData& chart,
                       const QString& title);

// The chart as a PNG image of kChartPngWidth x kChartPngHeight on white. Needs a
// QGuiApplication (the fonts).
QByteArray SessionChartPng(const CChartData& chart, const QString& title);

// The colour of the n-th unit's lines, shared with the window's chart.
QColor ChartUnitColor(int n);
