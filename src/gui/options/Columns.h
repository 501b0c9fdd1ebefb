#pragma once

#include "options/OptionPage.h"

#include <memory>

namespace Ui {
class CColumns;
}

// "Columns/Windows": which columns new session windows show, how windows are arranged at
// start-up, host names in the address column and column auto-sizing.
class CColumns : public COptionPage {
    Q_OBJECT
public:
    explicit CColumns(CMainFrame* frame, QWidget* parent = nullptr);
    ~CColumns() override;

    void OnInitDialog() override;
    void OnOK() override;
    void OnHoriz();
    void OnVert();
    int autoSize() const;

    Ui::CColumns* form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::CColumns> ui;
};
