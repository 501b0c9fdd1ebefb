#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CMailSettings;
}

// "Mail Configuration": the mail server and the addresses every message uses.
class CMailSettings : public COptionPage {
    Q_OBJECT
public:
    explicit CMailSettings(CMainFrame* frame, QWidget* parent = nullptr);
    ~CMailSettings() override;

    void OnInitDialog() override;
    void OnOK() override;

    Ui::CMailSettings* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::CMailSettings> ui;
};
