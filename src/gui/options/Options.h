#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class COptions;
}

// "General Options": sorting, marks, SNMP time-out and retries, the session message log and
// the tray icon. Its values come from the host bar and the main window when the sheet opens
// and go back to them when the sheet is confirmed (they reach the store when those close).
// Two boxes act at once: the log file is opened or closed and the tray icon removed or
// added as they are clicked, even if the sheet is then cancelled.
class COptions : public COptionPage {
    Q_OBJECT
public:
    COptions(CMainFrame* frame, int columnCount, QWidget* parent = nullptr);
    ~COptions() override;

    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;
    // Copies the page's values into the host bar and the main window.
    void CopyBack();

    void OnLogall();
    void OnNoicon();
    void OnBrowselog();

    Ui::COptions* form() const { return ui.get(); }

    // Values copied in when the sheet opens.
    int m_nColumnSort = 1, m_bAutoSort = 1, m_nExcessive = 8, m_bSortAsc = 1, m_bShowDigital = 1,
        m_bShowLogins = 1, m_bShowExcess = 1, m_bCombined = 1, m_nColumns = 0, m_bDebugLog = 0,
        m_bShowIcon = 0, m_bShowLights = 0;
    QString m_strRetries, m_strTimeout, m_strDebugLogFile;

private:
    void takeControls();
    std::unique_ptr<Ui::COptions> ui;
};
