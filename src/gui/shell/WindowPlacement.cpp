/*
 * Converts between a widget's geometry and the stored placement.
 */
#include "shell/WindowPlacement.h"

#include <QWidget>

CWindowPlacement PlacementOf(const QWidget& w) {
    CWindowPlacement p;
    const QRect r = (w.isMaximized() || w.isMinimized()) ? w.normalGeometry() : w.geometry();
    p.showCmd = w.isMaximized() ? 3 : w.isMinimized() ? 2 : 1;
    p.flags = w.isMaximized() ? 2 : 0;
    p.left = r.left();
    p.top = r.top();
    // The right edge is exclusive: left 100 and width 800 store 900, from which NormalRect gets
    // 800 back.
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    return p;
}

QRect NormalRect(const CWindowPlacement& p) {
    return QRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
}
