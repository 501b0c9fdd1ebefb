#include "session/SessionIcons.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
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

} // namespace

QIcon CSessionIcons::icon(int image) {
    static const QVector<QIcon> icons = [] {
        QVector<QIcon> v;
        for (int i = 0; i < kCount; ++i)
            v << QIcon(draw(i));
        return v;
    }();
    return image >= 0 && image < kCount ? icons.at(image) : QIcon();
}
