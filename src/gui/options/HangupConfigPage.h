#pragma once

#include "options/OptionPage.h"

#include "hangup/HangupConfig.h"

#include <memory>

namespace Ui {
class CHangupConfigPage;
}

// "Hang-up Config": edits the rules of Hangup.cfg. The rules themselves live in CHangupConfig;
// the page copies its controls in before each handler and shows the result after it.
class CHangupConfigPage : public COptionPage {
    Q_OBJECT
public:
    explicit CHangupConfigPage(CMainFrame* frame, QWidget* parent = nullptr);
    ~CHangupConfigPage() override;

    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;

    // Leaving a time field: false after "Invalid Time Format.", the focus back in it.
    bool OnKillfocusTimelimit();
    bool OnKillfocusTimelimit2();

    Ui::CHangupConfigPage* form() const { return ui.get(); }
    const CHangupConfig& config() const { return m_config; }

private:
    // Copies the controls into the rules; with check, a session limit out of range stops it
    // after a message naming the field.
    bool takeValues(bool check);
    void showValues();
    void enableEdits();

    std::unique_ptr<Ui::CHangupConfigPage> ui;
    CHangupConfig m_config;
    bool m_bShowing = false;
    bool m_bChecking = false;
};
