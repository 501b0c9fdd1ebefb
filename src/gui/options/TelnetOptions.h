#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CTelnetOptions;
}

// "Telnet": the command line of the telnet program and the default port.
class CTelnetOptions : public COptionPage {
    Q_OBJECT
public:
    explicit CTelnetOptions(CMainFrame* frame, QWidget* parent = nullptr);
    ~CTelnetOptions() override;

    void OnInitDialog() override;
    bool Validate() override;
    void OnOK() override;

    Ui::CTelnetOptions* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::CTelnetOptions> ui;
};
