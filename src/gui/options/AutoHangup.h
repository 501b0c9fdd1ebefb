#pragma once

#include "options/OptionPage.h"

#include <memory>

class QAbstractButton;
class QLineEdit;

namespace Ui {
class CAutoHangup;
}

// "Automatic Hang-up": who is told what after a pass, the logs, the grace period, and the
// test message to the administrator.
class CAutoHangup : public COptionPage {
    Q_OBJECT
public:
    explicit CAutoHangup(CMainFrame* frame, QWidget* parent = nullptr);
    ~CAutoHangup() override;

    void OnInitDialog() override;
    void OnOK() override;

    // The three mail boxes: cleared again, with a message, while the mail settings are
    // incomplete.
    void OnEmailBox(QAbstractButton* box);
    // A "Browse" button: a chosen file's full path goes into its field.
    void OnBrowse(QLineEdit* field);
    // "Send Test Message to Administrator": sends in the background; the button stays
    // disabled until the server has answered or timed out.
    void OnTestmail();
    bool testMailRunning() const { return m_bSending; }

    Ui::CAutoHangup* form() const { return ui.get(); }

Q_SIGNALS:
    // The test message has gone (result 1) or could not reach the server (0).
    void testMailDone(int result);

private:
    std::unique_ptr<Ui::CAutoHangup> ui;
    bool m_bSending = false;
};
