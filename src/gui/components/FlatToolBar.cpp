#include "components/FlatToolBar.h"

#include <QActionEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>

namespace {

// Draws a rectangle's top and left edges in one colour and its bottom and right edges in
// another: raised with the light colour first, sunken with the dark one first.
void draw3dRect(QPainter* p, const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
    p->fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
    p->fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
    p->fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    p->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
}

class CFlatBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        if (metric != PM_ToolBarHandleExtent)
            return base;
        // Room for the gripper: two pixels more lying down, four standing up.
        const auto* bar = qobject_cast<const QToolBar*>(widget);
        const bool vertical = bar && bar->orientation() == Qt::Vertical;
        const int gripper = CFlatToolBar::kGripperStep + CFlatToolBar::kGripperBar + 2;
        return std::max(base, gripper) + (vertical ? 4 : 2);
    }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
        case PE_IndicatorToolBarHandle:
            drawGripper(option, painter, widget);
            return;
        case PE_IndicatorToolBarSeparator:
            drawSeparator(option, painter);
            return;
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
        }
    }

private:
    static void drawGripper(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
        // A floating bar is moved by its frame; it has no gripper.
        if (widget && widget->isWindow())
            return;
        const QColor light = option->palette.color(QPalette::Light);
        const QColor dark = option->palette.color(QPalette::Dark);
        const int bar = CFlatToolBar::kGripperBar;
        const int step = CFlatToolBar::kGripperStep;
        QRect r = option->rect.adjusted(1, 1, -1, -1);
        if (option->state & State_Horizontal) {
            // Side by side at the left.
            QRect g(r.left(), r.top(), bar, r.height());
            draw3dRect(painter, g, light, dark);
            draw3dRect(painter, g.translated(step, 0), light, dark);
        } else {
            // One above the other at the top.
            QRect g(r.left(), r.top(), r.width(), bar);
            draw3dRect(painter, g, light, dark);
            draw3dRect(painter, g.translated(0, step), light, dark);
        }
    }

    static void drawSeparator(const QStyleOption* option, QPainter* painter) {
        // An etched line: dark, with a light line beside it.
        const QColor light = option->palette.color(QPalette::Light);
        const QColor dark = option->palette.color(QPalette::Dark);
        const QRect r = option->rect;
        if (option->state & State_Horizontal) {
            const int x = r.center().x();
            painter->fillRect(QRect(x, r.top() + 2, 1, r.height() - 4), dark);
            painter->fillRect(QRect(x + 1, r.top() + 2, 1, r.height() - 4), light);
        } else {
            const int y = r.center().y();
            painter->fillRect(QRect(r.left() + 2, y, r.width() - 4, 1), dark);
            painter->fillRect(QRect(r.left() + 2, y + 1, r.width() - 4, 1), light);
        }
    }
};

} // namespace

CFlatToolBar::CFlatToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

CFlatToolBar::CFlatToolBar(QWidget* parent) : QToolBar(parent) {}

CFlatToolBar::~CFlatToolBar() {
    // Widgets still drawing with the style must let go of it before it goes.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->style() == m_pStyle)
            w->setStyle(nullptr);
    if (m_pStyle)
        setStyle(nullptr);
    delete m_pStyle;
}

void CFlatToolBar::SetFlatLookStyle() {
    if (!m_pStyle)
        m_pStyle = new CFlatBarStyle;
    setStyle(m_pStyle);
    for (QAction* a : actions())
        if (a->isSeparator())
            applyStyle(widgetForAction(a));
    for (QToolButton* b : findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        b->setAutoRaise(true);
}

void CFlatToolBar::applyStyle(QWidget* w) {
    // A widget's style does not pass to its children, so separators are given it one by one.
    if (w && m_pStyle && w->style() != m_pStyle)
        w->setStyle(m_pStyle);
}

void CFlatToolBar::actionEvent(QActionEvent* event) {
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded && event->action()->isSeparator())
        applyStyle(widgetForAction(event->action()));
}
