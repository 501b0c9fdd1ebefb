#pragma once

#include "app/SettingsStore.h"

#include <QWidget>

#include <functional>
#include <vector>

class CHostBar;
class CHostHistory;
class CMainFrame;
class QAbstractButton;
class QLineEdit;
class QSpinBox;

// One page of the options sheet. Its controls get their values the first time the page is
// shown; only pages that were shown are checked and confirmed when the sheet closes with OK.
// A page reads and writes its settings in the store only; the sheet then tells every window
// once that the settings changed, and each reads again what it shows.
class COptionPage : public QWidget {
    Q_OBJECT
public:
    COptionPage(CMainFrame* frame, QWidget* parent = nullptr);

    // Fills the controls (the first time the page is shown).
    virtual void OnInitDialog() {}
    // Checks the values before anything is written; false (after a message naming the field)
    // keeps the sheet open on this page.
    virtual bool Validate() { return true; }
    // Stores what the page stores when the sheet is confirmed.
    virtual void OnOK() {}

    bool wasShown() const { return m_bShown; }
    // Shows the page's values now if it has not been shown (tests, and the sheet's first page).
    void ensureInitialised();

    // The window the sheet was opened from, and its host bar (the groups page still reads
    // its locks and history there).
    CMainFrame* frame() const { return m_pFrame; }
    CHostBar* hostBar() const;
    // The hosts and groups the host bar lists (not settings: they come from the groups file);
    // empty without a window.
    const CHostHistory& hostHistory() const;

    // Check boxes, fields and spin boxes that simply show a stored value and write it back.
    void bind(QAbstractButton* box, IntSetting key);
    void bind(QLineEdit* field, TextSetting key, bool withFallback = false);
    void bind(QSpinBox* spin, IntSetting key);
    void loadBindings();
    void saveBindings();

    // Asks for an existing file to read, as the main window asks (tests may answer instead).
    static QString AskOpenFileName(QWidget* parent, const QString& title);

    // The tool tip of a control whose setting the administrator fixed.
    static QString FixedToolTip();
    // Shows a control as fixed by the administrator: disabled, with FixedToolTip, and kept
    // disabled whatever the page's own code enables later.
    static void ShowFixed(QWidget* control);
    // Marks every control of the page whose setting is fixed (bound controls, and the
    // controls the pages fill themselves, found by their names in the form).
    void markFixedControls();

    // A whole number typed in a field: false after the message "<label> must be a whole
    // number from <min> to <max>." with the focus back in the field, which keeps its text.
    static bool CheckNumber(QLineEdit* field, const QString& label, int min, int max,
                            int* value = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    CMainFrame* m_pFrame;
    bool m_bShown = false;
    std::vector<std::function<void()>> m_load, m_save;
    std::vector<std::pair<QWidget*, SettingId>> m_bound;
};
