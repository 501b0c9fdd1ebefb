/*
 * Swaps two drawn pictures on a timer that Start sets going and Quit stops. StartAnimate and
 * StopAnimate, called in pairs, only move a count; Tick does the blinking while that count is
 * above zero and asks the switch anew each time.
 */
#include "shell/AnimateIcon.h"

#include <QPainter>
#include <QSystemTrayIcon>

CAnimateIcon::CAnimateIcon(QSystemTrayIcon* tray, std::function<int()> lightsOff, QObject* parent)
    : QObject(parent), m_pTray(tray), m_lightsOff(std::move(lightsOff)) {
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &CAnimateIcon::Tick);
}

QIcon CAnimateIcon::Icon(int id) {
    const bool lit = id != kIconDim;
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(lit ? QColor(30, 90, 170) : QColor(120, 130, 150));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8, 8, 14, 14));
    p.drawLine(QPointF(19, 19), QPointF(25, 25));
    return QIcon(pm);
}

void CAnimateIcon::Start() {
    m_nCount = 0;
    m_timer.start();
}

void CAnimateIcon::Quit() {
    m_timer.stop();
}

void CAnimateIcon::StartAnimate() {
    ++m_nCount;
}

void CAnimateIcon::StopAnimate() {
    // A stop without a start must not take the count below zero: from -1 the next start would only
    // reach 0 and Tick would not blink.
    if (m_nCount > 0)
        --m_nCount;
    setIcon(kIconLit);
}

void CAnimateIcon::Tick() {
    if (m_nCount <= 0)
        return;
    if (m_lightsOff && m_lightsOff() == 1) {
        // With the lit icon already up, nothing is drawn again.
        if (m_nShown != kIconLit)
            setIcon(kIconLit);
        return;
    }
    setIcon(m_nShown == kIconDim ? kIconLit : kIconDim);
}

void CAnimateIcon::setIcon(int id) {
    m_nShown = id;
    if (m_pTray)
        m_pTray->setIcon(Icon(id));
}
