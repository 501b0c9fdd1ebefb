#include "paint/SessionChartPainter.h"

#include "history/ChartData.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace {

// A round step for about `count` divisions of `range`: 1, 2 or 5 times a power of ten.
double niceStep(double range, int count) {
    const double raw = range / std::max(1, count);
    const double power = std::pow(10.0, std::floor(std::log10(std::max(raw, 1.0))));
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        if (raw <= f * power)
            return f * power;
    }
    return 10 * power;
}

// A step along the time that gives at most about eight labels, on round minutes, hours or days.
qint64 timeStep(qint64 spanMs) {
    static const qint64 steps[] = {60'000,     300'000,     600'000,    900'000,    1'800'000,
                                   3'600'000,  7'200'000,   10'800'000, 21'600'000, 43'200'000,
                                   86'400'000, 172'800'000, 604'800'000};
    for (qint64 s : steps) {
        if (spanMs / s <= 8)
            return s;
    }
    return steps[std::size(steps) - 1];
}

// A stretch in the painter's coordinates. A day of polls a minute has more points than the
// chart has dots across: of the points that fall in one column of dots only the first, the
// lowest, the highest and the last are kept, which draws the same line.
template <typename X, typename Y>
QPolygonF thinned(const QList<QPointF>& stretch, const X& px, const Y& py, double dot) {
    QPolygonF out;
    out.reserve(std::min<qsizetype>(stretch.size(), 4096));
    qsizetype i = 0;
    while (i < stretch.size()) {
        const QPointF first(px(stretch.at(i).x()), py(stretch.at(i).y()));
        QPointF low = first, high = first, last = first;
        qsizetype j = i + 1;
        for (; j < stretch.size(); ++j) {
            const QPointF p(px(stretch.at(j).x()), py(stretch.at(j).y()));
            if (p.x() - first.x() >= dot)
                break;
            // y grows downwards: the lowest count is the largest y.
            if (p.y() > low.y())
                low = p;
            if (p.y() < high.y())
                high = p;
            last = p;
        }
        out << first;
        const QPointF& a = low.x() <= high.x() ? low : high;
        const QPointF& b = low.x() <= high.x() ? high : low;
        for (const QPointF& p : {a, b, last}) {
            if (p != out.last())
                out << p;
        }
        i = j;
    }
    return out;
}

struct LegendItem {
    QString text;
    QColor color;
    bool dashed;
};

} // namespace

QColor ChartUnitColor(int n) {
    // Told apart on screen and on paper, and by people who do not see red from green.
    static const QColor colors[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x5f, 0x00),
                                    QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                    QColor(0x8c, 0x56, 0x4b), QColor(0xe3, 0x77, 0xc2),
                                    QColor(0x17, 0xbe, 0xcf), QColor(0x7f, 0x7f, 0x7f)};
    return colors[n % int(std::size(colors))];
}

void PaintSessionChart(QPainter& painter, const QRectF& area, const CChartData& chart,
                       const QString& title) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Sizes are those of a 960 x 480 image, scaled to the area (a PDF page has many more dots).
    const double s = std::min(area.width() / kChartPngWidth, area.height() / kChartPngHeight);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(std::lround(13 * s))));
    QFont titleFont = font;
    titleFont.setPixelSize(std::max(1, int(std::lround(16 * s))));
    titleFont.setBold(true);
    const QFontMetricsF fm(font, painter.device());
    const QFontMetricsF tfm(titleFont, painter.device());
    const double pad = 10 * s;

    // The legend: the group first, then each unit and its ports where it tells them.
    QList<LegendItem> legend;
    if (!chart.group.isEmpty()) {
        legend.append({chart.group.name, Qt::black, false});
        if (!chart.group.ports.isEmpty())
            legend.append({chart.group.name + QStringLiteral(" ports"), Qt::black, true});
    }
    for (int i = 0; i < chart.units.size(); ++i) {
        const CChartSeries& u = chart.units.at(i);
        legend.append({u.name, ChartUnitColor(i), false});
        if (!u.ports.isEmpty())
            legend.append({u.name + QStringLiteral(" ports"), ChartUnitColor(i), true});
    }
    // Laid out in rows that fit the width, so no name is cut off.
    const double swatch = 24 * s, gap = 16 * s, lineH = fm.height() * 1.3;
    QList<QList<QPair<LegendItem, double>>> rows(1);
    double x = 0;
    for (const LegendItem& item : std::as_const(legend)) {
        const double w = swatch + 4 * s + fm.horizontalAdvance(item.text);
        if (x > 0 && x + w > area.width() - 2 * pad) {
            rows.append(QList<QPair<LegendItem, double>>());
            x = 0;
        }
        rows.last().append({item, x});
        x += w + gap;
    }
    const double legendH = legend.isEmpty() ? 0 : rows.size() * lineH;

    // The frame of the plot.
    const double top = area.top() + pad + tfm.height() + pad;
    const double maxValue = std::max(1.0, chart.maxValue());
    const double yStep = std::max(1.0, niceStep(maxValue, 5));
    const double yTop = std::ceil(maxValue / yStep) * yStep;
    double labelW = 0;
    for (double v = 0; v <= yTop + yStep / 2; v += yStep)
        labelW = std::max(labelW, fm.horizontalAdvance(QString::number(qint64(v))));
    const QRectF plot(area.left() + pad + fm.height() + labelW + 6 * s, top, 0,
                      area.bottom() - pad - legendH - pad - fm.height() * 1.4 - top);
    QRectF frame = plot;
    frame.setRight(area.right() - pad - fm.horizontalAdvance(QStringLiteral("00:00")) / 2);

    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    painter.drawText(
        QRectF(area.left() + pad, area.top() + pad, area.width() - 2 * pad, tfm.height()),
        Qt::AlignHCenter | Qt::AlignVCenter, title);
    painter.setFont(font);

    const qint64 from = chart.from.toMSecsSinceEpoch();
    const qint64 to = std::max(from + 1, chart.to.toMSecsSinceEpoch());
    const auto px = [&](double ms) {
        return frame.left() + (ms - from) * frame.width() / double(to - from);
    };
    const auto py = [&](double v) { return frame.bottom() - v * frame.height() / yTop; };

    // The count: grid lines and labels.
    QPen grid(QColor(0xdd, 0xdd, 0xdd));
    grid.setWidthF(s);
    for (double v = 0; v <= yTop + yStep / 2; v += yStep) {
        painter.setPen(grid);
        painter.drawLine(QPointF(frame.left(), py(v)), QPointF(frame.right(), py(v)));
        painter.setPen(Qt::black);
        painter.drawText(
            QRectF(frame.left() - labelW - 6 * s, py(v) - fm.height() / 2, labelW, fm.height()),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(qint64(v)));
    }
    painter.save();
    painter.translate(area.left() + pad, frame.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-frame.height() / 2, 0, frame.height(), fm.height()), Qt::AlignCenter,
                     QStringLiteral("Sessions"));
    painter.restore();

    // The time: ticks on round steps in local time.
    const qint64 step = timeStep(to - from);
    const bool days = step >= 86'400'000;
    const QString format = days ? QStringLiteral("ddd d MMM") : QStringLiteral("HH:mm");
    QDateTime tick = chart.from;
    {
        // The first round time at or after the start, counted in local time.
        const QDateTime dayStart(chart.from.date(), QTime(0, 0));
        const qint64 into = dayStart.msecsTo(chart.from);
        tick = dayStart.addMSecs(((into + step - 1) / step) * step);
    }
    for (; tick.toMSecsSinceEpoch() <= to; tick = tick.addMSecs(step)) {
        const double tx = px(double(tick.toMSecsSinceEpoch()));
        painter.setPen(grid);
        painter.drawLine(QPointF(tx, frame.top()), QPointF(tx, frame.bottom()));
        painter.setPen(Qt::black);
        const QString text = tick.toString(format);
        const double w = fm.horizontalAdvance(text);
        painter.drawText(QRectF(tx - w / 2 - s, frame.bottom() + 4 * s, w + 2 * s, fm.height()),
                         Qt::AlignCenter, text);
    }
    QPen axis(Qt::black);
    axis.setWidthF(s);
    painter.setPen(axis);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(frame.bottomLeft(), frame.bottomRight());
    painter.drawLine(frame.bottomLeft(), frame.topLeft());

    // The lines, clipped to the plot; a stretch of one poll is a dot.
    painter.save();
    painter.setClipRect(frame.adjusted(-3 * s, -3 * s, 3 * s, 3 * s));
    const auto drawLine = [&](const CChartLine& line, const QColor& color, double width,
                              bool dashed) {
        QPen pen(color);
        pen.setWidthF(width * s);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        if (dashed)
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        for (const QList<QPointF>& stretch : line) {
            if (stretch.size() == 1) {
                painter.setBrush(color);
                painter.drawEllipse(QPointF(px(stretch.first().x()), py(stretch.first().y())),
                                    width * 1.2 * s, width * 1.2 * s);
                painter.setBrush(Qt::NoBrush);
                continue;
            }
            painter.drawPolyline(thinned(stretch, px, py, s));
        }
    };
    for (int i = 0; i < chart.units.size(); ++i) {
        drawLine(chart.units.at(i).ports, ChartUnitColor(i), 1.5, true);
        drawLine(chart.units.at(i).sessions, ChartUnitColor(i), 2, false);
    }
    drawLine(chart.group.ports, Qt::black, 1.5, true);
    drawLine(chart.group.sessions, Qt::black, 2.5, false);
    painter.restore();

    // The legend under the time labels.
    double ly = frame.bottom() + 4 * s + fm.height() + pad;
    for (const auto& row : std::as_const(rows)) {
        for (const auto& [item, offset] : row) {
            const double lx = area.left() + pad + offset;
            QPen pen(item.color);
            pen.setWidthF(2 * s);
            if (item.dashed)
                pen.setStyle(Qt::DashLine);
            painter.setPen(pen);
            painter.drawLine(QPointF(lx, ly + lineH / 2), QPointF(lx + swatch, ly + lineH / 2));
            painter.setPen(Qt::black);
            painter.drawText(QRectF(lx + swatch + 4 * s, ly, area.right() - lx, lineH),
                             Qt::AlignLeft | Qt::AlignVCenter, item.text);
        }
        ly += lineH;
    }
    painter.restore();
}

QByteArray SessionChartPng(const CChartData& chart, const QString& title) {
    QImage image(kChartPngWidth, kChartPngHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PaintSessionChart(painter, QRectF(image.rect()), chart, title);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return bytes;
}
