#pragma once

#include <QToolBar>

class QProxyStyle;

// The session bar's look: flat buttons, a gripper of two raised bars at the leading edge
// while docked, and separators drawn as etched lines. A floating bar has no gripper.
class CFlatToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CFlatToolBar(const QString& title, QWidget* parent = nullptr);
    explicit CFlatToolBar(QWidget* parent = nullptr);
    ~CFlatToolBar() override;

    // Gives the bar its flat look: the gripper, the etched separators, flat buttons.
    void SetFlatLookStyle();

    // The gripper's bars: this thick, each starting this far after the one before.
    static constexpr int kGripperBar = 3;
    static constexpr int kGripperStep = 4;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    void applyStyle(QWidget* w);

    QProxyStyle* m_pStyle = nullptr;
};
