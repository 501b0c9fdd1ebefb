#pragma once

#include <QMdiSubWindow>

class CMainFrame;
class CQuorviaView;
class QLabel;
class QStatusBar;

// One session window: its session view over a document, and a status bar of its own with the
// status text, the unit's identification line and the run clock.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(CMainFrame* mainFrame, QWidget* parent = nullptr);

    CQuorviaView* view() const { return m_pView; }
    QStatusBar* statusBar() const { return m_pStatusBar; }
    // Pane 0 status text, pane 1 identification, pane 2 run clock.
    QLabel* pane(int index) const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    CQuorviaView* m_pView;
    QStatusBar* m_pStatusBar;
    QLabel* m_pPanes[3];
};
