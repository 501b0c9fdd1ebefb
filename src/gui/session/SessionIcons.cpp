#include "session/SessionIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStringList>
#include <QVector>

namespace {

QPixmap draw(int image) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    switch (image) {
    case 0: // multiple logins: two overlapping heads
        p.setBrush(QColor(220, 60, 50));
        p.drawEllipse(QRectF(1.5, 4.5, 8, 8));
        p.drawEllipse(QRectF(6.5, 2.5, 8, 8));
        break;
    case 1: // digital customer: a blue square
        p.setBrush(QColor(50, 110, 220));
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
        break;
    case 2: { // excessive user: an amber warning triangle
        p.setBrush(QColor(240, 170, 30));
        p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14.5, 14), QPointF(1.5, 14)}));
        p.drawLine(QPointF(8, 6), QPointF(8, 10));
        p.drawPoint(QPointF(8, 12));
        break;
    }
    case 3: // ordinary session: a green dot
        p.setBrush(QColor(60, 170, 80));
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        break;
    default: // combined logins: two linked channels
        p.setBrush(QColor(140, 80, 190));
        p.drawRect(QRectF(1.5, 5.5, 6, 6));
        p.drawRect(QRectF(8.5, 5.5, 6, 6));
        break;
    }
    return pm;
}

// The badges of the marks, drawn over an icon's corners with a light outline so they stand out
// on any of the icons.
void drawMarks(QPainter& p, int marks) {
    p.setRenderHint(QPainter::Antialiasing);
    if (marks & CSessionIcons::Unaccounted) {
        // a red square with a white bar: nothing on record for this session
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(QColor(200, 30, 30));
        p.drawRect(QRectF(8.5, 8.5, 7, 7));
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(10, 12), QPointF(14, 12));
    }
    if (marks & CSessionIcons::Flapping) {
        // an orange ring that nearly closes on itself: reconnecting round and round
        p.setPen(QPen(Qt::white, 3.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(8.4, 0.9, 6.8, 6.8), 60 * 16, 300 * 16);
        p.setPen(QPen(QColor(230, 110, 0), 1.8));
        p.drawArc(QRectF(8.4, 0.9, 6.8, 6.8), 60 * 16, 300 * 16);
        p.setBrush(QColor(230, 110, 0));
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(13.4, 0), QPointF(16, 2.8), QPointF(12.4, 3.4)}));
    }
}

} // namespace

QIcon CSessionIcons::marked(int image, int marks) {
    marks &= Unaccounted | Flapping;
    if (marks == 0)
        return icon(image);
    // Every icon with every set of marks, drawn the first time it is asked for.
    static QVector<QIcon> cache((kCount + 1) * 4);
    const int slot = (image >= 0 && image < kCount ? image : kCount) * 4 + marks;
    QIcon& cached = cache[slot];
    if (cached.isNull()) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        if (image >= 0 && image < kCount)
            p.drawPixmap(0, 0, draw(image));
        drawMarks(p, marks);
        p.end();
        cached = QIcon(pm);
    }
    return cached;
}

QString CSessionIcons::markText(int marks) {
    QStringList texts;
    if (marks & Unaccounted)
        texts << QStringLiteral("No open accounting record");
    if (marks & Flapping)
        texts << QStringLiteral("Reconnects again and again");
    return texts.join(QLatin1Char('\n'));
}

QIcon CSessionIcons::icon(int image) {
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> v;
        for (int i = 0; i < kCount; ++i)
            v << QIcon(draw(i));
        return v;
    }();
    return image >= 0 && image < kCount ? icons.at(image) : QIcon();
}
