#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CSecurityPage;
}

// "Security": the administrator password and the locks. While security is on, the page
// itself asks for the password before anything on it can be changed.
class CSecurityPage : public COptionPage {
    Q_OBJECT
public:
    explicit CSecurityPage(CMainFrame* frame, QWidget* parent = nullptr);
    ~CSecurityPage() override;

    void OnInitDialog() override;
    void OnOK() override;
    void OnSetpassword();
    void OnEnablesec();
    void OnEncrypt();
    void OnEnableOptions(bool enable);

    Ui::CSecurityPage* form() const { return ui.get(); }

private:
    void showPasswordState();

    std::unique_ptr<Ui::CSecurityPage> ui;
};
