#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class COptions;
}

// "General Options": sorting, marks, SNMP time-out and retries, the session message log and
// the tray icon, stored when the sheet is confirmed. Two boxes act at once: the log file is
// opened or closed and the tray icon removed or added as they are clicked, even if the sheet
// is then cancelled; the window that owns the log and the icon does it when asked.
class COptions : public COptionPage {
    Q_OBJECT
public:
    COptions(CMainFrame* frame, int columnCount, QWidget* parent = nullptr);
    ~COptions() override;

    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;

    void OnLogall();
    void OnNoicon();
    void OnBrowselog();

    Ui::COptions* form() const { return ui.get(); }

Q_SIGNALS:
    // "Log all Session Messages" clicked: the log at path is to be opened (on) or closed; the
    // answer says whether it is open. Unanswered, the click simply stands.
    void logSwitched(bool on, const QString& path, bool* open);
    // "No tray icon" clicked: the tray icon goes (hidden) or comes back.
    void trayIconSwitched(bool hidden);

private:
    std::unique_ptr<Ui::COptions> ui;
    int m_nColumns = 0;
};
