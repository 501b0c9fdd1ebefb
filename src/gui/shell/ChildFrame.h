#pragma once

#include <QMdiSubWindow>

class CQuorviaView;
class CUnitsPane;
class QLabel;
class QLineEdit;
class QSplitter;
class QStatusBar;

// One session window: a filter field over its session view, the units pane of a group window
// below the list, and a status bar of its own with the status text, the unit's identification
// line, the count of filtered rows and the run clock.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);

    CQuorviaView* view() const { return m_pView; }
    QStatusBar* statusBar() const { return m_pStatusBar; }
    // Pane 0 status text, pane 1 identification, pane 2 run clock.
    QLabel* pane(int index) const;
    // "N of M sessions" while the list is filtered.
    QLabel* countPane() const { return m_pCount; }
    QLineEdit* filterField() const { return m_pFilter; }
    // Puts the keyboard in the filter field, its text selected.
    void focusFilter();
    CUnitsPane* unitsPane() const { return m_pUnits; }
    // The units pane shows in group windows when wanted (the View menu's switch).
    void setUnitsPaneWanted(bool wanted);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateUnitsPane();
    void showCount(int shown, int total);

    CQuorviaView* m_pView;
    QLineEdit* m_pFilter;
    QSplitter* m_pSplitter;
    CUnitsPane* m_pUnits;
    QStatusBar* m_pStatusBar;
    QLabel* m_pPanes[3];
    QLabel* m_pCount;
    bool m_bUnitsWanted = false;
};
